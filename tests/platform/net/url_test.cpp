/*
 * Checks how addresses are classified, turned into local paths and resolved against a feed's own
 * address. FilePath and ResolveBesideFile signal refusal with nullopt, whereas Scheme gives an
 * empty string when there is no scheme.
 */
#include "platform/net/url.h"

#include <gtest/gtest.h>

#include "platform/core/paths.h"

namespace mb {
namespace {

TEST(UrlTest, SchemesAndHttpAddresses) {
  struct Case {
    const char* address;
    const char* scheme;
    bool http;
  };
  // Schemes come back in lower case. An http scheme alone is not enough for IsHttp: an empty host
  // or a space in the address makes it false.
  const Case cases[] = {
      {"https://example.com/feed", "https", true},
      {"HTTP://example.com", "http", true},
      {"http:///nohost", "http", false},
      {"http://host/with space", "http", false},
      {"file:///etc/passwd", "file", false},
      {"javascript:alert(1)", "javascript", false},
      {"icons/a.png", "", false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(url::Scheme(c.address), c.scheme);
    EXPECT_EQ(url::IsHttp(c.address), c.http);
  }
}

TEST(UrlTest, FilePaths) {
  EXPECT_EQ(url::FilePath("file:///tmp/a.json"), "/tmp/a.json");
  EXPECT_EQ(url::FilePath("file://localhost/tmp/a.json"), "/tmp/a.json");
  // Without a slash after the colon the path is relative to the assets; an empty or localhost host
  // means an absolute path.
  EXPECT_EQ(url::FilePath("file:promo/feed.json"), Paths::Asset("promo/feed.json"));
  EXPECT_EQ(url::FilePath("file://otherhost/tmp/a.json"), std::nullopt);
  EXPECT_EQ(url::FilePath("file:../secret"), std::nullopt);
  EXPECT_EQ(url::FilePath("file:///tmp/../etc/passwd"), std::nullopt);
  EXPECT_EQ(url::FilePath("https://example.com/a"), std::nullopt);
}

TEST(UrlTest, LinksBesideAFileFeedStayBesideIt) {
  const std::string feed = "file:promo/feed.json";
  // The link replaces the part after the feed's last slash, or the whole name if it has no
  // directory.
  EXPECT_EQ(url::ResolveBesideFile(feed, "icons/a.png"), "file:promo/icons/a.png");
  EXPECT_EQ(url::ResolveBesideFile("file:feed.json", "a.png"), "file:a.png");
  EXPECT_EQ(url::ResolveBesideFile("file:///srv/promo/feed.json", "a.png"),
            "file:///srv/promo/a.png");
  // Parent steps are refused even when percent-encoded, as are absolute paths, full addresses,
  // backslashes, spaces and an empty link.
  for (const char* bad : {"../settings.json", "icons/../../x", "/etc/passwd", "file:///etc/passwd",
                          "https://example.com/a.png", "a\\b.png", "%2e%2e/x", "", "a b.png"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(url::ResolveBesideFile(feed, bad), std::nullopt);
  }
  EXPECT_EQ(url::ResolveBesideFile("https://example.com/feed", "a.png"), std::nullopt);
}

}  // namespace
}  // namespace mb
