// Analytics sessions in the data folder, and the permission service's settings.
#include "platform/sdk/analytics.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/sdk/permissions.h"
#include "sdk_fixture.h"

namespace mb {
namespace {

class AnalyticsTest : public test::SdkTest {
 protected:
  void SetUp() override {
    SdkTest::SetUp();
    // The log file outlasts a test, so lines left by an earlier one would upset the session
    // numbers and the line count.
    std::remove(Analytics::LogPath().c_str());
  }
};

TEST_F(AnalyticsTest, SessionLinesNeverHoldTheKey) {
  const std::string key = "AB12CD34EF56GH78IJ90";
  AnalyticsService& s = Analytics::service();
  s.SetLogLevel(AnalyticsLogLevel::All);
  LogCapture log;
  s.StartSession("", key);
  // Starting again while a session is open still writes a line, numbered 2.
  s.StartSession("", key);
  EXPECT_TRUE(s.sessionStarted());
  auto text = Paths::ReadText(Analytics::LogPath());
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(text->find(key), std::string::npos);
  for (const auto& line : log.Lines()) EXPECT_EQ(line.text.find(key), std::string::npos);
  // One JSON object per line.
  size_t lines = 0;
  size_t start = 0;
  while (start < text->size()) {
    // The walk counts on a newline after the last object too, which brings start exactly to the
    // end of the text.
    size_t end = text->find('\n', start);
    auto j = nlohmann::json::parse(text->substr(start, end - start));
    EXPECT_EQ(j["event"], "session_start");
    EXPECT_EQ(j["session"], int(++lines));
    start = end + 1;
  }
  EXPECT_EQ(lines, 2u);
}

TEST_F(AnalyticsTest, MalformedKeysStartNoSession) {
  // In turn: empty, right length but lower case, 19 characters instead of 20, and 20 with a
  // character that is neither letter nor digit.
  for (const char* key :
       {"", "ab12cd34ef56gh78ij90", "AB12CD34EF56GH78IJ9", "AB12CD34EF56GH78IJ9!"}) {
    SCOPED_TRACE(key);
    Analytics::service().StartSession("", key);
    EXPECT_FALSE(Analytics::service().sessionStarted());
  }
  auto text = Paths::ReadText(Analytics::LogPath());
  ASSERT_TRUE(text.has_value());
  // A refusal leaves a trace in the log, but the rejected key itself must not appear there.
  EXPECT_NE(text->find("session_refused"), std::string::npos);
  EXPECT_EQ(text->find("ab12cd34"), std::string::npos);
}

TEST_F(AnalyticsTest, PermissionGrantedUnlessSettingsDenyIt) {
  const std::string p = Permission::ExternalStorageWrite;
  EXPECT_TRUE(Permission::HasUserAuthorizedPermission(p));

  Settings::Set("PermissionsDenied", "true");
  EXPECT_FALSE(Permission::HasUserAuthorizedPermission(p));
  Permission::RequestUserPermission(p);
  EXPECT_FALSE(Permission::HasUserAuthorizedPermission(p));

  // The count runs from the first request, made before this setting existed. That was number 1, so
  // the next one is number 2 and still denied, and the one after it is number 3 and granted.
  Settings::Set("PermissionGrantOnRequest", "3");
  Permission::RequestUserPermission(p);
  EXPECT_FALSE(Permission::HasUserAuthorizedPermission(p));
  Permission::RequestUserPermission(p);
  EXPECT_TRUE(Permission::HasUserAuthorizedPermission(p));
  EXPECT_EQ(Permission::requestCount(p), 3);
}

}  // namespace
}  // namespace mb
