// The browser's store logic, run on the desktop over a fake of the page's local storage: values
// round-trip under their item names, a refused write is kept and retried, and values saved
// together are all stored or none, whichever page call the page was closed at.
#include "platform/store/local_storage_backend.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/store/pref_store.h"
#include "platform/store/stored_text.h"

namespace mb::detail {
namespace {

// Local storage as a map. `callsLeft` counts page writes (set and remove) until the page "closes":
// from then on every write is lost, as if the tab had gone. `refuse` makes writes fail.
class FakePage final : public PageStorage {
 public:
  std::map<std::string, std::string> items;
  int callsLeft = -1;  // < 0: never closes
  bool refuse = false;
  bool usable = true;

  bool Usable() override { return usable; }
  std::optional<std::string> Get(const std::string& name) override {
    auto it = items.find(name);
    if (it == items.end()) return std::nullopt;
    return it->second;
  }
  bool Set(const std::string& name, const std::string& value) override {
    if (refuse) return false;
    if (Closed()) return true;  // the caller never learns; the page is gone
    items[name] = value;
    return true;
  }
  bool Remove(const std::string& name) override {
    if (refuse) return false;
    if (Closed()) return true;
    items.erase(name);
    return true;
  }

 private:
  bool Closed() {
    if (callsLeft < 0) return false;
    if (callsLeft == 0) return true;
    --callsLeft;
    return false;
  }
};

constexpr const char* kStore = "/data/prefs.sqlite";

std::unique_ptr<PrefStore> Open(FakePage& page) {
  return PrefStore::OverBackend(OpenLocalStorage(page, kStore), kStore);
}

TEST(LocalStorageBackend, ValuesRoundTripUnderTheirItemNames) {
  FakePage page;
  {
    auto store = Open(page);
    ASSERT_NE(store, nullptr);
    store->SetInt("Stars3", 2);
    store->SetInt("CharacterUnlockStatus Sport Bike", 1);
    store->SetInt("AvailableCredit", -7);
  }
  EXPECT_EQ(page.items.at(stored_text::ItemName(kStore, "Stars3")), "2");
  auto store = Open(page);
  EXPECT_EQ(store->GetInt("Stars3"), 2);
  EXPECT_EQ(store->GetInt("CharacterUnlockStatus Sport Bike"), 1);
  EXPECT_EQ(store->GetInt("AvailableCredit"), -7);
  EXPECT_FALSE(store->HasKey("Stars4"));
  EXPECT_EQ(page.items.count(JournalItemName(kStore)), 0u) << "no journal left after a save";
}

TEST(LocalStorageBackend, NoStorageGivesNoStore) {
  FakePage page;
  page.usable = false;
  EXPECT_EQ(OpenLocalStorage(page, kStore), nullptr);
}

TEST(LocalStorageBackend, RefusedWritesAreKeptReadBackAndRetried) {
  FakePage page;
  auto store = Open(page);
  page.refuse = true;
  store->SetInts({{"AvailableCredit", 100}, {"CharacterUnlockStatusB", 1}});
  store->SetInt("CurrentCharacter", 1);
  EXPECT_EQ(store->pendingCount(), 3u);
  EXPECT_EQ(store->GetInt("AvailableCredit"), 100);
  EXPECT_TRUE(page.items.empty());
  store->RetryPending();
  EXPECT_EQ(store->pendingCount(), 3u);
  page.refuse = false;
  store->RetryPending();
  EXPECT_EQ(store->pendingCount(), 0u);
  EXPECT_EQ(page.items.at(stored_text::ItemName(kStore, "CurrentCharacter")), "1");
  EXPECT_EQ(page.items.count(JournalItemName(kStore)), 0u);
}

// A purchase (coins and unlock) saved together, with the page closed after each of its page
// calls in turn: the next start finds the old state or the new one, never a mix.
TEST(LocalStorageBackend, ValuesSavedTogetherAreAllStoredOrNoneWhereverThePageCloses) {
  const std::vector<std::pair<std::string, int32_t>> before = {{"AvailableCredit", 500},
                                                               {"CharacterUnlockStatusB", 0}};
  const std::vector<std::pair<std::string, int32_t>> after = {{"AvailableCredit", 0},
                                                              {"CharacterUnlockStatusB", 1}};
  int sawOld = 0, sawNew = 0;
  for (int closeAfter = 0; closeAfter <= 4; ++closeAfter) {
    SCOPED_TRACE("page closed after " + std::to_string(closeAfter) + " writes");
    FakePage page;
    Open(page)->SetInts(before);
    page.callsLeft = closeAfter;
    Open(page)->SetInts(after);
    page.callsLeft = -1;
    auto store = Open(page);
    const int32_t credit = store->GetInt("AvailableCredit", -1);
    const int32_t unlocked = store->GetInt("CharacterUnlockStatusB", -1);
    EXPECT_TRUE((credit == 500 && unlocked == 0) || (credit == 0 && unlocked == 1))
        << "credit " << credit << ", unlocked " << unlocked;
    (credit == 500 ? sawOld : sawNew)++;
    EXPECT_EQ(page.items.count(JournalItemName(kStore)), 0u) << "the journal is finished";
  }
  EXPECT_EQ(sawOld, 1) << "closed before the journal was written";
  EXPECT_EQ(sawNew, 4);
}

// A journal the browser will not let us finish at start blocks newer single writes, which it
// would otherwise overwrite with older values at the next start.
TEST(LocalStorageBackend, AnUnfinishedJournalIsFinishedBeforeAnythingNewer) {
  FakePage page;
  page.callsLeft = 2;  // the journal and the first value land, then the page closes
  Open(page)->SetInts({{"AvailableCredit", 0}, {"CurrentLevel", 3}});
  page.callsLeft = -1;
  page.refuse = true;
  auto store = Open(page);
  store->SetInt("CurrentLevel", 5);
  EXPECT_EQ(store->pendingCount(), 1u);
  page.refuse = false;
  store->RetryPending();
  EXPECT_EQ(store->pendingCount(), 0u);
  store.reset();
  store = Open(page);
  EXPECT_EQ(store->GetInt("CurrentLevel"), 5);
  EXPECT_EQ(store->GetInt("AvailableCredit", -1), 0);
}

TEST(LocalStorageBackend, ATamperedJournalIsDroppedNotApplied) {
  FakePage page;
  page.items[JournalItemName(kStore)] = "AvailableCredit 99999999999999\n";
  auto store = Open(page);
  EXPECT_FALSE(store->HasKey("AvailableCredit"));
  EXPECT_EQ(page.items.count(JournalItemName(kStore)), 0u);
}

}  // namespace
}  // namespace mb::detail
