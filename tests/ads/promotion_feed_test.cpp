// The promoted-games feed against a real server on loopback, the shipped local feed, and the
// three-slot and single-icon rules that screens use.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>

#include "../platform/net/loopback_server.h"
#include "../platform/net/png_bytes.h"
#include "ads/promoted_icons.h"
#include "ads_fixture.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/random.h"
#include "platform/loop/outcome.h"
#include "platform/render/texture.h"
#include "platform/ui/raw_image.h"
#include "screen_stand_ins.h"

namespace ads_test {
namespace {

using mb::Settings;

// A feed server that records which icons were asked for.
class FeedServer {
 public:
  FeedServer() = default;
  void Feed(const std::string& body, int status = 200) { server_.Serve("/feed", body, status); }
  // The handler keeps the PNG and its settings by value, because requests arrive after this call
  // has returned. An icon registered with 404 still sends the PNG as its body, so only the status
  // tells the client to give it up.
  void Icon(const std::string& name, int delayMs = 0, int status = 200, int side = 4) {
    const std::string png = mb::test::PngBytes(side, side);
    server_.server().Get("/icons/" + name, [this, name, delayMs, status, png](
                                               const httplib::Request&, httplib::Response& res) {
      {
        // Handlers run on the server's threads while the test thread reads these fields, so both
        // sides take mutex_.
        std::lock_guard<std::mutex> lock(mutex_);
        asked_.insert(name);
        // The increment comes before the comparison, so a request counts itself: two overlapping
        // requests take inFlight_ to 1, then 2, and leave the peak at 2.
        maxInFlight_ = std::max(maxInFlight_, ++inFlight_);
      }
      // The delay runs outside the lock. If the lock were held here, a second request would wait
      // before being counted and the peak could never pass 1.
      server_.Sleep(delayMs);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // The count drops before the reply is sent, so a download that the client starts on
        // receiving this reply is not counted as overlapping it.
        --inFlight_;
      }
      res.status = status;
      res.set_content(png, "image/png");
    });
  }
  int MaxInFlight() {
    std::lock_guard<std::mutex> lock(mutex_);
    return maxInFlight_;
  }
  // Counts distinct names: the set holds an icon once however often it is requested.
  size_t AskedCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return asked_.size();
  }
  std::string IconUrl(const std::string& name) const { return server_.Url("/icons/" + name); }
  std::string FeedUrl() const { return server_.Url("/feed"); }
  bool Asked(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    return asked_.count(name) > 0;
  }
  mb::test::LoopbackServer& server() { return server_; }

 private:
  mb::test::LoopbackServer server_;
  std::mutex mutex_;
  std::set<std::string> asked_;
  int inFlight_ = 0, maxInFlight_ = 0;
};

// Pastes both strings into the JSON unescaped, so a caller that wants a quote inside a name has to
// pass the JSON escape itself.
std::string Record(const std::string& package, const std::string& link) {
  return "{\"PackageName\": \"" + package + "\", \"Link\": \"" + link + "\", \"Rating\": 4}";
}

std::vector<std::string> Names(const AdsManager& m) {
  std::vector<std::string> out;
  for (const auto& d : m.downloadedDataList) out.push_back(d.PackageName);
  return out;
}

class PromotionFeedTest : public AdsTest {
 protected:
  // Starts the manager on `feedUrl` and runs until the feed and its icons are settled: no
  // request left running.
  AdsManager* RunFeed(const std::string& feedUrl) {
    // The address is stored before the manager is made, so that its first feed request already
    // uses it.
    Settings::Set("PromotionFeedUrl", feedUrl);
    AdsManager* m = MakeManager();
    EXPECT_TRUE(TickUntil([] { return mb::Http::ActiveCount() == 0; }));
    // The active count can touch zero between the feed's reply and the icon requests that follow
    // from it. These ticks let the manager act on the reply, and the second wait then covers the
    // icons.
    Tick(2);
    EXPECT_TRUE(TickUntil([] { return mb::Http::ActiveCount() == 0; }));
    return m;
  }
  FeedServer feed_;
};

// The slow icon precedes the fast one in the feed but answers 300 ms later, so arrival order and
// feed order differ and the test can tell which one the list keeps.
TEST_F(PromotionFeedTest, OwnPackageSkippedAndIconsKeptInArrivalOrder) {
  feed_.Icon("own.png");
  feed_.Icon("slow.png", 300);
  feed_.Icon("fast.png");
  feed_.Feed("[" + Record("com.toycity.policebike", feed_.IconUrl("own.png")) + "," +
             Record("com.toycity.slow", feed_.IconUrl("slow.png")) + "," +
             Record("com.toycity.fast", feed_.IconUrl("fast.png")) + "]");
  // The menu exists before the feed starts, otherwise the first icon could arrive with nobody to
  // count it.
  auto* mainMenu = mb::GameObject::Create("MainMenu");
  mainMenu->setTag("MainMenu");
  auto* menu = mainMenu->AddComponent<MainMenuHandler>();

  AdsManager* m = RunFeed(feed_.FeedUrl());
  // The game's own record is dropped before any download, not merely left out of the list.
  EXPECT_FALSE(feed_.Asked("own.png"));
  EXPECT_EQ(Names(*m), (std::vector<std::string>{"com.toycity.fast", "com.toycity.slow"}));
  for (const auto& d : m->downloadedDataList) ASSERT_NE(d.Image, nullptr);
  EXPECT_TRUE(AdsManager::isIconAdAvailable);
  EXPECT_EQ(menu->shown, 2);  // the main menu hears of every icon that arrives
  auto out = mb::Outcome::Collect();
  EXPECT_EQ(out["promoted"], nlohmann::json::array({"com.toycity.fast", "com.toycity.slow"}));
}

// Replies that give no promoted games, and records that are dropped.
TEST_F(PromotionFeedTest, BadFeedsAndRecordsGiveNoPromotedGames) {
  feed_.Icon("a.png");
  feed_.Icon("missing.png", 0, 404);
  feed_.Icon("evil.png");
  feed_.server().Serve("/empty", "[]");
  feed_.server().Serve("/notjson", "<html>Service unavailable</html>", 503, "text/html");
  feed_.server().Serve("/object", R"({"PackageName": "com.toycity.a"})");
  // 300 << 10 is 307,200 spaces, so the body is still valid JSON and only its length is unusual.
  feed_.server().Serve("/huge", "[" + std::string(300 << 10, ' ') + "]");
  feed_.server().Serve("/error-status-list",
                       "[" + Record("com.toycity.a", feed_.IconUrl("a.png")) + "]", 500);
  feed_.server().Serve("/icon404", "[" + Record("com.toycity.gone", feed_.IconUrl("missing.png")) +
                                       "," + Record("com.toycity.a", feed_.IconUrl("a.png")) + "]");
  // These names hold path characters, a space, nothing at all, and a quote: the C++ literal puts
  // \" in the JSON, which decodes to a bare quote. They share one icon, so a single check at the
  // end shows that none of them led to a download.
  feed_.server().Serve("/badnames", "[" + Record("com.evil/../x", feed_.IconUrl("evil.png")) + "," +
                                        Record("com.evil x", feed_.IconUrl("evil.png")) + "," +
                                        Record("", feed_.IconUrl("evil.png")) + "," +
                                        Record("com.evil\\\"&id=", feed_.IconUrl("evil.png")) +
                                        "]");
  // One pixel past the 512 limit on each side. The ordinary record after it in the feed shows that
  // one refused icon does not cost the others their place.
  feed_.Icon("huge.png", 0, 200, 513);
  feed_.server().Serve("/largeicon", "[" + Record("com.toycity.huge", feed_.IconUrl("huge.png")) +
                                         "," + Record("com.toycity.a", feed_.IconUrl("a.png")) +
                                         "]");
  // Not an array, though it once passed when wrapped in {"Items": ...} before parsing.
  feed_.server().Serve("/notarray",
                       "[], \"Items\": [" + Record("com.toycity.a", feed_.IconUrl("a.png")) + "]");
  // The largest double is about 1.8e308, so 1e400 cannot be stored. The name and link are usable,
  // yet the whole feed is expected to give nothing.
  feed_.server().Serve("/overflow", "[{\"PackageName\": \"com.toycity.a\", \"Link\": \"" +
                                        feed_.IconUrl("a.png") + "\", \"Rating\": 1e400}]");
  // A relative path, a file: address and an ftp: address: from a feed fetched over HTTP, none of
  // them may supply an icon.
  feed_.server().Serve("/locallinks",
                       "[" + Record("com.toycity.local", "icons/monster_truck.json") + "," +
                           Record("com.toycity.file", "file:///etc/hostname") + "," +
                           Record("com.toycity.ftp", "ftp://127.0.0.1/a.png") + "]");
  const std::string refused =
      "http://127.0.0.1:" + std::to_string(mb::test::ClosedLoopbackPort()) + "/feed";

  struct Case {
    const char* name;
    std::string url;
    std::vector<std::string> promoted;
  };
  const std::vector<Case> cases = {
      {"empty list", feed_.server().Url("/empty"), {}},
      {"not JSON", feed_.server().Url("/notjson"), {}},
      {"not a list", feed_.server().Url("/object"), {}},
      {"larger than the limit", feed_.server().Url("/huge"), {}},
      {"connection refused", refused, {}},
      {"an error status with a list is still read",
       feed_.server().Url("/error-status-list"),
       {"com.toycity.a"}},
      {"an icon answering 404 leaves its game out",
       feed_.server().Url("/icon404"),
       {"com.toycity.a"}},
      {"invalid package names are dropped", feed_.server().Url("/badnames"), {}},
      {"a web feed cannot reach local files", feed_.server().Url("/locallinks"), {}},
      {"an icon over 512 pixels leaves its game out",
       feed_.server().Url("/largeicon"),
       {"com.toycity.a"}},
      {"a body that is not one JSON array", feed_.server().Url("/notarray"), {}},
      {"a number past the double range", feed_.server().Url("/overflow"), {}},
      // file: feed addresses stay inside the asset folder.
      // (the shipped feed itself, named absolutely: it would load, and so would /etc/passwd).
      {"an absolute file address", "file:" + mb::Paths::Asset("promo/feed.json"), {}},
      {"a file URL with a host part", "file://" + mb::Paths::Asset("promo/feed.json"), {}},
      {"a file address climbing out", "file:../assets/promo/feed.json", {}},
      {"a file address climbing out midway", "file:promo/../promo/feed.json", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one fixture, so the engine and SDK are reset before each new manager. The
    // feed server is not reset and remembers requests across the whole loop.
    mb::Engine::Get().Reset();
    mb::Sdk::ResetForTests();
    AdsManager* m = RunFeed(c.url);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(Names(*m), c.promoted);
  }
  // Checked after the loop, so it covers the requests of every case above.
  EXPECT_FALSE(feed_.Asked("evil.png"));
}

// A hostile feed of many records: only the first few usable ones are used, their icons download
// a few at a time, and the log gets one summary rather than a line per record.
TEST_F(PromotionFeedTest, LongFeedsAreCappedDownloadedFewAtATimeAndSummarised) {
  // Even records have a space in their name and are dropped, odd ones are valid: 200 of each. The
  // first 12 usable are i = 1, 3 ... 23, which lie within the 40 icons served. The 30 ms delay
  // keeps downloads running long enough to overlap.
  std::string body = "[";
  for (int i = 0; i < 400; ++i) {
    const std::string name = "i" + std::to_string(i) + ".png";
    if (i < 40) feed_.Icon(name, 30);
    body += (i ? "," : "") +
            Record(i % 2 ? "com.toycity.g" + std::to_string(i) : "bad name " + std::to_string(i),
                   feed_.IconUrl(name));
  }
  feed_.Feed(body + "]");
  mb::LogCapture log;
  AdsManager* m = RunFeed(feed_.FeedUrl());
  // Icons come in several rounds, and the active count may read zero between two of them, so the
  // list's size is awaited as well.
  ASSERT_TRUE(
      TickUntil([m] { return m->downloadedDataList.size() == AdsManager::kMaxPromotedGames; }));
  // Extra ticks give a thirteenth game the chance to show up before the size is checked again.
  Tick(5);
  EXPECT_EQ(m->downloadedDataList.size(), AdsManager::kMaxPromotedGames);
  EXPECT_EQ(feed_.AskedCount(), AdsManager::kMaxPromotedGames);
  // An upper bound only, since how far downloads really overlap depends on timing.
  EXPECT_LE(feed_.MaxInFlight(), AdsManager::kIconDownloadsInFlight);
  int feedLines = 0;
  for (const mb::LogLine& l : log.Lines()) {
    if (l.text.find("promot") != std::string::npos) ++feedLines;
  }
  EXPECT_EQ(feedLines, 1);
  // The parts add up to the feed: 12 loaded + 200 dropped + 188 unused = 400 records.
  EXPECT_TRUE(log.Contains(mb::LogLevel::Info,
                           "promotion feed: 400 record(s), 12 icon(s) loaded, 200 dropped "
                           "(package name not an identifier), 188 beyond the first 12 unused"));
}

// The relative file: form is the accepted one, in contrast to the absolute and climbing addresses
// refused above.
TEST_F(PromotionFeedTest, ShippedDefaultFeedWorksWithoutANetwork) {
  AdsManager* m = RunFeed("file:promo/feed.json");
  ASSERT_GE(m->downloadedDataList.size(), 3u);
  for (const auto& d : m->downloadedDataList) {
    EXPECT_NE(d.PackageName, "com.toycity.policebike");
    ASSERT_NE(d.Image, nullptr);
    EXPECT_GE(d.Image->width(), 64);
    // Painted tiles are opaque in the middle.
    const auto& px = d.Image->pixels();
    // Row times width plus column gives the pixel, times 4 bytes each. For a 64 by 64 tile that is
    // (32 * 64 + 32) * 4 = 8320, with alpha at 8323.
    size_t mid =
        (size_t(d.Image->height() / 2) * size_t(d.Image->width()) + size_t(d.Image->width() / 2)) *
        4;
    EXPECT_EQ(px[mid + 3], 255);
  }
}

// ---------------------------------------------------------------------------------------------
// The screens' rules.

// The icon setter puts the texture on the button's raw image.
using mb::RawImage;

// The raw image sits on a child of the button, and the buttons start inactive, so the search
// passes true to reach it anyway. Returns false when there is no raw image to set.
bool SetIcon(mb::GameObject& button, const std::shared_ptr<mb::Texture>& image) {
  auto* raw = button.GetComponentInChildren<RawImage>(true);
  if (!raw) return false;
  raw->texture = image;
  return true;
}

class PromotedRulesTest : public AdsTest {
 protected:
  promoted::List Games(int n) {
    promoted::List list;
    for (int i = 0; i < n; ++i) {
      AdsManager::PromotedGameDetails d;
      d.PackageName = "com.toycity.game" + std::to_string(i);
      // 2 x 2 pixels of 4 bytes make the 16 bytes, filled with the game's index so that the
      // pictures differ.
      d.Image = mb::Texture::FromPixels(2, 2, std::vector<uint8_t>(16, uint8_t(i)));
      list.push_back(d);
    }
    return list;
  }
  // Buttons start inactive, so one found active later was switched on by the code under test.
  mb::GameObject* Button(const std::string& name) {
    auto* b = mb::GameObject::Create(name);
    auto* icon = mb::GameObject::Create("Icon");
    icon->transform().SetParent(&b->transform(), false);
    icon->AddComponent<RawImage>();
    b->SetActive(false);
    return b;
  }
};

TEST_F(PromotedRulesTest, ThreeSlotsShowTheFirstThreeArrivals) {
  // No games, fewer than the slots, and more than the slots.
  for (int count : {0, 2, 5}) {
    SCOPED_TRACE(count);
    mb::Engine::Get().Reset();
    auto list = Games(count);
    std::array<mb::GameObject*, 3> buttons{Button("b1"), Button("b2"), Button("b3")};
    std::array<std::string, 3> names;
    // The package names are written through these pointers, and OpenSlot later reads the same
    // strings to know which page to open.
    promoted::ShowThreeSlots(list, buttons, {&names[0], &names[1], &names[2]}, SetIcon);
    for (int k = 0; k < 3; ++k) {
      bool filled = k < count;
      EXPECT_EQ(buttons[size_t(k)]->activeSelf(), filled);
      EXPECT_EQ(names[size_t(k)], filled ? list[size_t(k)].PackageName : "");
      auto* raw = buttons[size_t(k)]->GetComponentInChildren<RawImage>(true);
      EXPECT_EQ(raw->texture, filled ? list[size_t(k)].Image : nullptr);
    }
    // Clicks open the store page of the slot; other numbers open nothing.
    mb::Application::ClearOpenedUrls();
    // Slots 3 and 4 do not exist, and a slot left without a game has an empty name. With two
    // games, only clicks 0 and 1 open a page.
    for (int i : {0, 1, 2, 3, 4}) promoted::OpenSlot(i, {&names[0], &names[1], &names[2]});
    std::vector<std::string> expected;
    for (int k = 0; k < std::min(count, 3); ++k) {
      expected.push_back("https://store.example/details?id=" + list[size_t(k)].PackageName);
    }
    EXPECT_EQ(mb::Application::openedUrls(), expected);
  }
}

TEST_F(PromotedRulesTest, SingleIconNeverPicksTheLastOfSeveral) {
  // A lone game is both first and last, and must still be shown.
  auto one = Games(1);
  auto* button = Button("icon");
  std::string name;
  promoted::ShowSingleIcon(one, button, name, SetIcon);
  EXPECT_TRUE(button->activeSelf());
  EXPECT_EQ(name, "com.toycity.game0");

  auto five = Games(5);
  std::set<std::string> picked;
  // If the four candidates are drawn evenly, the chance of missing a given one in 200 draws is
  // 0.75^200, about 1e-25, so the exact comparison below does not fail by bad luck.
  for (int i = 0; i < 200; ++i) {
    promoted::ShowSingleIcon(five, button, name, SetIcon);
    picked.insert(name);
  }
  EXPECT_EQ(picked, (std::set<std::string>{"com.toycity.game0", "com.toycity.game1",
                                           "com.toycity.game2", "com.toycity.game3"}));

  auto* hidden = Button("none");
  std::string none;
  promoted::ShowSingleIcon({}, hidden, none, SetIcon);
  EXPECT_FALSE(hidden->activeSelf());
}

TEST_F(PromotedRulesTest, StorePagesOnlyForPackageIdentifiers) {
  for (const char* bad : {"", "a b", "a/b", "a&id=b", "a?x", "naïve", "a\nb"}) {
    EXPECT_FALSE(promoted::IsValidPackageName(bad)) << bad;
    // A refused name must also open nothing, which the empty URL list at the end confirms for the
    // whole loop. The valid name is only checked, never opened.
    EXPECT_FALSE(promoted::OpenStorePage(bad));
  }
  EXPECT_TRUE(promoted::IsValidPackageName("com.toy_city.Bike2"));
  EXPECT_TRUE(mb::Application::openedUrls().empty());
}

}  // namespace
}  // namespace ads_test
