// The browser build's progress store: the page's local storage. Its setItem is synchronous and
// the browser keeps what it accepted when the tab closes, so a SetInt that returned survives
// closing the page, as a committed SQLite write does on the desktop. Items are named and valued
// as stored_text.h says; reads go through a write-through cache like the desktop store's.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <unordered_map>

#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/store/pref_store.h"
#include "platform/store/stored_text.h"

// JavaScript inside: keep the formatter out.
// clang-format off
// Local storage may be missing or refuse writes (private browsing, quota, a blocked origin):
// each call says so instead of throwing into the game.
EM_JS(int, mb_local_storage_usable, (), {
  try {
    var probe = "motorbike.prefs.probe";
    window.localStorage.setItem(probe, "1");
    window.localStorage.removeItem(probe);
    return 1;
  } catch (e) {
    return 0;
  }
});

// The item's text (malloc'd, the caller frees it), or null when there is none.
EM_JS(char*, mb_local_storage_get, (const char* name), {
  var text;
  try {
    text = window.localStorage.getItem(UTF8ToString(name));
  } catch (e) {
    return 0;
  }
  if (text == null) return 0;
  var size = lengthBytesUTF8(text) + 1;
  var out = _malloc(size);
  stringToUTF8(text, out, size);
  return out;
});

EM_JS(int, mb_local_storage_set, (const char* name, const char* value), {
  try {
    window.localStorage.setItem(UTF8ToString(name), UTF8ToString(value));
    return 1;
  } catch (e) {
    return 0;
  }
});

// clang-format on

namespace mb {

namespace {

constexpr const char* kMemoryPath = ":memory:";

std::string Quoted(const std::string& key) { return "\"" + stored_text::EscapeKey(key) + "\""; }

}  // namespace

struct PrefStore::Impl {
  bool persistent = false;  // false: this run's memory only
  mutable std::unordered_map<std::string, std::optional<int32_t>> cache;

  std::optional<int32_t> Lookup(const std::string& key, const std::string& path) const {
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    if (!persistent) return std::nullopt;
    std::optional<int32_t> value;
    if (char* text = mb_local_storage_get(stored_text::ItemName(path, key).c_str())) {
      stored_text::Decoded d = stored_text::DecodeValue(text);
      std::free(text);
      if (!d.warning.empty()) Log::Warn("prefs: " + d.warning + " (" + Quoted(key) + ")");
      value = d.value;
    }
    cache.emplace(key, value);
    return value;
  }

  // Writes the browser refused (storage full or blocked for a moment): kept and read back like
  // the desktop store's writes to a locked file, and saved by RetryPending when it accepts them.
  std::unordered_map<std::string, int32_t> pending;
  bool warnedPending = false;

  bool Save(const std::string& key, int32_t value, const std::string& path) {
    return mb_local_storage_set(stored_text::ItemName(path, key).c_str(),
                                stored_text::EncodeValue(value).c_str()) != 0;
  }

  void Store(const std::string& key, int32_t value, const std::string& path) {
    cache[key] = value;
    if (!persistent) return;
    if (Save(key, value, path)) {
      pending.erase(key);
      return;
    }
    pending[key] = value;
    if (!warnedPending) {
      warnedPending = true;
      Log::Error("prefs: the browser refused to save " + Quoted(key) + " = " +
                 std::to_string(value) + " in local storage; kept for this run and retried");
    }
  }

  void Retry(const std::string& path) {
    for (auto it = pending.begin(); it != pending.end();) {
      if (!Save(it->first, it->second, path)) return;
      it = pending.erase(it);
    }
    if (pending.empty()) warnedPending = false;
  }
};

PrefStore::PrefStore(std::unique_ptr<Impl> impl, std::string path)
    : impl_(std::move(impl)), path_(std::move(path)) {}

PrefStore::~PrefStore() = default;

std::unique_ptr<PrefStore> PrefStore::Open(const std::string& path) {
  if (path.empty()) {
    Log::Error("prefs: no path given for the preference store");
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  if (path != kMemoryPath) {
    if (!mb_local_storage_usable()) {
      Log::Error("prefs: this browser gives the page no local storage for " + path);
      return nullptr;
    }
    impl->persistent = true;
  }
  return std::unique_ptr<PrefStore>(new PrefStore(std::move(impl), path));
}

int32_t PrefStore::GetInt(const std::string& key, int32_t fallback) const {
  std::optional<int32_t> value = impl_->Lookup(key, path_);
  return value ? *value : fallback;
}

void PrefStore::SetInt(const std::string& key, int32_t value) { impl_->Store(key, value, path_); }

void PrefStore::RetryPending() { impl_->Retry(path_); }

size_t PrefStore::pendingCount() const { return impl_->pending.size(); }

bool PrefStore::HasKey(const std::string& key) const {
  return impl_->Lookup(key, path_).has_value();
}

namespace {
std::unique_ptr<PrefStore>& MainSlot() {
  static std::unique_ptr<PrefStore> main;
  return main;
}
}  // namespace

PrefStore& PrefStore::Main() {
  std::unique_ptr<PrefStore>& main = MainSlot();
  if (!main) main = Open(kMemoryPath);
  return *main;
}

void PrefStore::SetMain(std::unique_ptr<PrefStore> store) { MainSlot() = std::move(store); }

// The store's name in local storage is the same data path the desktop build uses for its file.
bool PrefStore::OpenMainInDataDir() {
  std::unique_ptr<PrefStore> store = Open(Paths::Data("prefs.sqlite"));
  if (!store) return false;
  SetMain(std::move(store));
  return true;
}

}  // namespace mb
