#include "platform/store/local_storage_backend.h"

#include <utility>
#include <vector>

#include "platform/core/log.h"
#include "platform/store/stored_text.h"

namespace mb::detail {

namespace {

// One line per value: the escaped key, a space, the decimal value. Escaped keys hold no space
// and no line break, so the split is exact.
std::string EncodeJournal(const std::map<std::string, int32_t>& values) {
  std::string text;
  for (const auto& [key, value] : values) {
    text += stored_text::EscapeKey(key) + " " + stored_text::EncodeValue(value) + "\n";
  }
  return text;
}

// The item names and value texts of a journal; nullopt when it is not one of ours.
std::optional<std::vector<std::pair<std::string, std::string>>> DecodeJournal(
    const std::string& text, const std::string& storeName) {
  std::vector<std::pair<std::string, std::string>> items;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    if (end == std::string::npos) return std::nullopt;
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    const size_t space = line.find(' ');
    if (space == std::string::npos || space == 0) return std::nullopt;
    const std::string value = line.substr(space + 1);
    stored_text::Decoded d = stored_text::DecodeValue(value);
    if (!d.value || !d.warning.empty()) return std::nullopt;
    items.emplace_back(stored_text::ItemName(storeName, "") + line.substr(0, space), value);
  }
  return items;
}

class LocalStorageBackend final : public PrefBackend {
 public:
  LocalStorageBackend(PageStorage& page, std::string storeName)
      : page_(page), store_(std::move(storeName)) {}

  // Finishes a save the page was closed in the middle of. False while the browser refuses: then
  // nothing newer may be written either, or the journal would later write older values over it.
  bool FinishJournal() {
    const std::string journal = JournalItemName(store_);
    std::optional<std::string> text = page_.Get(journal);
    journalLeft_ = false;
    if (!text) return true;
    auto items = DecodeJournal(*text, store_);
    if (!items) {
      Log::Warn("prefs: the unfinished save in local storage for " + store_ +
                " is not readable; dropped it");
      page_.Remove(journal);
      return true;
    }
    for (const auto& [name, value] : *items) {
      if (!page_.Set(name, value)) {
        journalLeft_ = true;  // the journal stays, and with it the values
        return false;
      }
    }
    page_.Remove(journal);
    return true;
  }

  Read Get(const std::string& key) override {
    Read r;
    if (std::optional<std::string> text = page_.Get(stored_text::ItemName(store_, key))) {
      stored_text::Decoded d = stored_text::DecodeValue(*text);
      if (!d.warning.empty()) Log::Warn("prefs: " + d.warning + " (" + QuotedKey(key) + ")");
      r.value = d.value;
    }
    return r;
  }

  Saved Put(const std::map<std::string, int32_t>& values, std::string&) override {
    if (journalLeft_ && !FinishJournal()) return Saved::kBusy;
    if (values.size() == 1) {
      const auto& [key, value] = *values.begin();
      return Set(key, value) ? Saved::kOk : Saved::kBusy;
    }
    const std::string journal = JournalItemName(store_);
    if (!page_.Set(journal, EncodeJournal(values))) return Saved::kBusy;
    for (const auto& [key, value] : values) {
      // Refused half-way: the journal holds them all; the front keeps them and tries again.
      if (!Set(key, value)) return Saved::kBusy;
    }
    page_.Remove(journal);
    return Saved::kOk;
  }

  std::string BusyText() const override {
    return "the browser refused to save progress in local storage for " + store_ +
           "; kept for this run and retried";
  }

 private:
  bool Set(const std::string& key, int32_t value) {
    return page_.Set(stored_text::ItemName(store_, key), stored_text::EncodeValue(value));
  }

  PageStorage& page_;
  std::string store_;
  bool journalLeft_ = false;  // an interrupted save not finished yet
};

}  // namespace

std::string JournalItemName(const std::string& storeName) {
  return "motorbike.prefs-journal:" + stored_text::EscapeKey(storeName);
}

std::unique_ptr<PrefBackend> OpenLocalStorage(PageStorage& page, const std::string& storeName) {
  if (!page.Usable()) {
    Log::Error("prefs: this browser gives the page no local storage for " + storeName);
    return nullptr;
  }
  auto backend = std::make_unique<LocalStorageBackend>(page, storeName);
  if (!backend->FinishJournal()) {
    Log::Warn("prefs: the browser refused to finish an interrupted save for " + storeName +
              "; it is finished before the next save");
  }
  return backend;
}

}  // namespace mb::detail
