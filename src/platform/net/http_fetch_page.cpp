// The browser build's page calls for the fetch backend: emscripten's fetch API.
#include <emscripten/fetch.h>

#include <cstring>
#include <map>

#include "platform/net/http_backend.h"

namespace mb::http_detail {

namespace {

// Maps numeric handles to running emscripten fetches and forwards their events to the callbacks
// given at Open. Open stores the callbacks in the map before it starts the fetch, whose userData
// points at them; Read reports the current state, and Close frees the fetch and its entry. An
// unknown or closed handle reads as an empty reply, and closing it does nothing.
class EmscriptenPage final : public FetchPage {
 public:
  Handle Open(const std::string& url, unsigned timeoutMilliseconds, Callbacks calls) override {
    // Counting starts at 1, since 0 tells the caller that no transfer was opened.
    const Handle id = ++lastId_;
    auto& open = open_[id];
    open.calls = std::move(calls);
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = timeoutMilliseconds;
    attr.userData = &open.calls;
    attr.onsuccess = &EmscriptenPage::OnDone;
    attr.onerror = &EmscriptenPage::OnDone;
    attr.onprogress = &EmscriptenPage::OnProgress;
    open.fetch = emscripten_fetch(&attr, url.c_str());
    if (!open.fetch) {
      open_.erase(id);
      return 0;
    }
    return id;
  }

  Reply Read(Handle transfer) const override {
    Reply r;
    auto it = open_.find(transfer);
    if (it == open_.end()) return r;
    const emscripten_fetch_t* f = it->second.fetch;
    r.complete = f->readyState == 4;  // DONE
    r.status = f->status;
    r.statusText = f->statusText;
    // Not a copy: the bytes belong to the fetch, so the caller must take them before Close.
    r.data = f->data;
    r.numBytes = size_t(f->numBytes);
    return r;
  }

  void Close(Handle transfer) override {
    auto it = open_.find(transfer);
    if (it == open_.end()) return;
    // The entry has to outlive the fetch, whose userData points into it.
    emscripten_fetch_close(it->second.fetch);
    open_.erase(it);
  }

 private:
  struct Running {
    emscripten_fetch_t* fetch = nullptr;
    Callbacks calls;
  };

  static void OnDone(emscripten_fetch_t* fetch) {
    auto* calls = static_cast<Callbacks*>(fetch->userData);
    if (calls->onDone) calls->onDone();
  }
  static void OnProgress(emscripten_fetch_t* fetch) {
    auto* calls = static_cast<Callbacks*>(fetch->userData);
    // The offset is added to the bytes at hand: 4000000 and 300000 report 4300000, which is over
    // the default limit of 4194304.
    if (calls->onProgress)
      calls->onProgress(fetch->dataOffset + fetch->numBytes, fetch->totalBytes);
  }

  Handle lastId_ = 0;
  std::map<Handle, Running> open_;  // a map keeps each entry's address while others come and go
};

}  // namespace

FetchPage& BrowserPage() {
  static EmscriptenPage* page = new EmscriptenPage();
  return *page;
}

}  // namespace mb::http_detail
