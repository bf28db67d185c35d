/*
 * Checks how a fill setting becomes a repeating pattern of filled and unfilled requests, and how
 * unusable rate or latency texts fall back. The tests store keys made of the service name plus a
 * suffix, then construct an AdFill to read them.
 */
#include "platform/sdk/ad_fill.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/settings.h"

namespace mb {
namespace {

TEST(AdFillTest, SettingsGiveFillPatterns) {
  struct Case {
    const char* fill;
    const char* pattern;  // one letter per request: F filled, - not
  };
  // A fraction spreads its fills evenly and starts with misses: 0.25 fills requests 4 and 8. 7
  // acts like 1, and -1 like 0.
  const Case cases[] = {
      {"always", "FFFFFFFF"}, {"never", "--------"}, {"0.5", "-F-F-F-F"}, {"0.25", "---F---F"},
      {"1", "FFFFFFFF"},      {"7", "FFFFFFFF"},     {"-1", "--------"},  {"", "FFFFFFFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fill);
    Settings::Set("TestAdsFill", c.fill);
    AdFill fill("TestAds");
    std::string got;
    for (int i = 0; i < 8; ++i) got += fill.NextFilled() ? 'F' : '-';
    EXPECT_EQ(got, c.pattern);
  }
  Settings::Clear();
}

TEST(AdFillTest, BadValuesFallBackWithAWarning) {
  LogCapture log;
  EXPECT_EQ(AdFill::ParseRate("sometimes"), 1.0);
  EXPECT_TRUE(log.Contains(LogLevel::Warn, "'sometimes'"));
  Settings::Set("TestAdsLatencySeconds", "-3");
  EXPECT_EQ(AdFill("TestAds").LatencySeconds(), 0.0f);
  Settings::Set("TestAdsLatencySeconds", "2.5");
  EXPECT_EQ(AdFill("TestAds").LatencySeconds(), 2.5f);
  Settings::Clear();
  EXPECT_EQ(AdFill("TestAds").LatencySeconds(), 1.0f);
}

}  // namespace
}  // namespace mb
