// The browser's backend of the progress store, over the page's local storage. The page's calls
// are behind PageStorage (local_storage_page.cpp gives the real ones in the browser build; the
// tests give a fake on the desktop), so the logic is built and tested everywhere.
//
// Items are named and valued as stored_text.h says. setItem is synchronous and the browser keeps
// what it accepted when the tab closes, so a single value is saved by one setItem. Values that
// belong together are saved through a journal item: first the journal (one setItem, so it is
// there whole or not at all), then each value, then the journal is removed. A page closed
// half-way leaves the journal, and the next open writes its values again before anything is
// read: all of them are stored or none.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/store/pref_backend.h"

namespace mb::detail {

class PageStorage {
 public:
  virtual ~PageStorage() = default;
  // False when the page has no local storage it may read (a blocked origin); a full one is usable
  // (its writes are refused, kept and retried).
  virtual bool Usable() = 0;
  virtual std::optional<std::string> Get(const std::string& name) = 0;
  // False when the browser refuses (storage full or blocked for a moment).
  virtual bool Set(const std::string& name, const std::string& value) = 0;
  virtual bool Remove(const std::string& name) = 0;
};

// The store named `storeName` (the data path) in `page`, which must outlive it; a journal left
// by an interrupted save is finished first. Null (logged) when the page has no usable storage.
std::unique_ptr<PrefBackend> OpenLocalStorage(PageStorage& page, const std::string& storeName);

// Item name of the journal of the store `storeName`.
std::string JournalItemName(const std::string& storeName);

}  // namespace mb::detail
