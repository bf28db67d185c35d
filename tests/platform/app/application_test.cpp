// Addresses that may leave the game, recording in headless runs, quitting, identifier, platform.
#include "platform/app/application.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "platform/loop/outcome.h"

namespace mb {
namespace {

// Settings, the list of opened addresses and the quit request are static and outlive a test, so
// they are reset both before and after each one.
class ApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Settings::Clear();
    Application::ClearOpenedUrls();
    Application::CancelQuit();
  }
  void TearDown() override {
    Settings::Clear();
    Application::ClearOpenedUrls();
    Application::CancelQuit();
  }
};

TEST_F(ApplicationTest, OnlyHttpAndHttpsAddressesAreAccepted) {
  // The scheme may be in capitals, but a host must follow it, and spaces, line breaks or a leading
  // dash refuse the address. The last case is 2120 characters long and is refused for its length.
  struct Case {
    std::string url;
    bool accepted;
  } cases[] = {
      {"https://play.example.com/store/apps/details?id=com.toycity.policebike", true},
      {"http://example.com", true},
      {"HTTPS://EXAMPLE.COM/x", true},
      {"market://details?id=com.toycity.policebike", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https://", false},
      {"https:///path", false},
      {"http://exa mple.com", false},
      {"https://example.com/\n--new-window", false},
      {"-https://example.com", false},
      {"", false},
      {"https://example.com/" + std::string(2100, 'a'), false},
  };
  for (const Case& c : cases) {
    // A new capture for each case, so an earlier refusal can't satisfy this one's check.
    LogCapture log;
    EXPECT_EQ(Application::OpenURL(c.url), c.accepted) << c.url;
    if (!c.accepted) {
      EXPECT_TRUE(log.Contains("refused")) << c.url;
    }
  }
  // Refused addresses are not recorded: only the three accepted ones are listed, unchanged and in
  // call order.
  ASSERT_EQ(Application::openedUrls().size(), 3u);
  EXPECT_EQ(Application::openedUrls()[1], "http://example.com");
}

TEST_F(ApplicationTest, HeadlessRunsRecordAddressesInTheOutcome) {
  // Checked first, because the OpenURL call below must not start a browser.
  EXPECT_FALSE(Application::launchesUrls());
  LogCapture log;
  ASSERT_TRUE(Application::OpenURL("https://example.com/more-games"));
  EXPECT_TRUE(log.Contains("recorded"));
  nlohmann::json out = Outcome::Collect();
  ASSERT_TRUE(out.contains("opened_urls"));
  EXPECT_EQ(out["opened_urls"], nlohmann::json::array({"https://example.com/more-games"}));
}

TEST_F(ApplicationTest, QuitIdentifierAndPlatform) {
  EXPECT_FALSE(Application::quitRequested());
  // Quit only raises a request, so the process and this test carry on.
  Application::Quit();
  EXPECT_TRUE(Application::quitRequested());

  EXPECT_FALSE(Application::identifier().empty());
  // The setting is read at each call, so it takes effect without a restart.
  Settings::Set("PackageName", "com.example.bike");
  EXPECT_EQ(Application::identifier(), "com.example.bike");

  EXPECT_EQ(Application::platform(), RuntimePlatform::Desktop);
  Settings::Set("Platform", "phone");
  EXPECT_TRUE(Application::isMobilePlatform());
}

}  // namespace
}  // namespace mb
