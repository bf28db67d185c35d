// The browser build's page calls behind the local-storage backend: four small pieces of
// JavaScript. Local storage may be missing or refuse writes (private browsing, quota, a blocked
// origin): each call says so instead of throwing into the game.
#include <emscripten.h>

#include <cstdlib>

#include "platform/store/local_storage_backend.h"

// JavaScript inside: keep the formatter out.
// clang-format off
// Usable when it can be read: a storage that is full (or refuses writes for a while) still
// holds the progress saved before, and its refused writes are kept and retried (and the player
// told); only a page without local storage at all plays on an in-memory store.
EM_JS(int, mb_local_storage_usable, (), {
  try {
    window.localStorage.getItem("motorbike.prefs.probe");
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

EM_JS(int, mb_local_storage_remove, (const char* name), {
  try {
    window.localStorage.removeItem(UTF8ToString(name));
    return 1;
  } catch (e) {
    return 0;
  }
});
// clang-format on

namespace mb::detail {

namespace {
class Page final : public PageStorage {
 public:
  bool Usable() override { return mb_local_storage_usable() != 0; }
  std::optional<std::string> Get(const std::string& name) override {
    char* text = mb_local_storage_get(name.c_str());
    if (!text) return std::nullopt;
    std::string out = text;
    std::free(text);
    return out;
  }
  bool Set(const std::string& name, const std::string& value) override {
    return mb_local_storage_set(name.c_str(), value.c_str()) != 0;
  }
  bool Remove(const std::string& name) override {
    return mb_local_storage_remove(name.c_str()) != 0;
  }
};
}  // namespace

// The store's name in local storage is the same data path the desktop build uses for its file.
std::unique_ptr<PrefBackend> OpenBackend(const std::string& path) {
  static Page page;  // the page's storage outlives every store
  return OpenLocalStorage(page, path);
}

}  // namespace mb::detail
