// HTTP in the browser build: emscripten's fetch (the page's own XMLHttpRequest underneath), with
// the desktop client's rules: only http and https leave the game, file: addresses only where the
// caller allows them, a reply larger than maxBytes is a processing error, the whole transfer has
// totalTimeoutSeconds. There are no threads: the browser calls back on the main thread between
// frames, and a request finishes at the next Pump after its reply is complete, as on the desktop.
//
// Differences the browser imposes: redirects are followed by the browser (which only follows
// them to http and https); there is no separate connect time-out (the total one covers it); a
// server on another origin must allow the page with CORS headers, and a reply the browser
// withholds for that reason is a ConnectionError.
#include <emscripten/fetch.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/core/log.h"
#include "platform/loop/engine.h"
#include "platform/net/http.h"
#include "platform/net/http_detail.h"
#include "platform/net/url.h"

namespace mb {

namespace {

class FetchClient final : public EngineSystem {
 public:
  static FetchClient& Get() {
    static FetchClient* client = new FetchClient();
    return *client;
  }

  void Start(const std::shared_ptr<HttpRequest>& req, const HttpOptions& options) {
    const std::string& address = req->url();
    if (url::IsFile(address)) {
      if (!options.allowLocalFiles) {
        return Fail(req, "file addresses are not allowed here: " + address);
      }
      files_.push_back(
          {req, options.maxBytes, std::min(options.maxImageSidePixels, kMaxImageSidePixels)});
      return;
    }
    if (!url::IsHttp(address)) return Fail(req, "not an http or https address: " + address);

    auto t = std::make_unique<Transfer>();
    t->req = req;
    t->limit = options.maxBytes;
    t->maxSidePixels = std::min(options.maxImageSidePixels, kMaxImageSidePixels);
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = unsigned(std::max(0.0f, options.totalTimeoutSeconds) * 1000);
    attr.userData = t.get();
    attr.onsuccess = &FetchClient::OnDone;
    attr.onerror = &FetchClient::OnDone;
    attr.onprogress = &FetchClient::OnProgress;
    t->fetch = emscripten_fetch(&attr, address.c_str());
    if (!t->fetch) return Fail(req, "cannot start a transfer for " + address);
    transfers_.push_back(std::move(t));
  }

  void PollInput() override { Pump(); }

  void Pump() {
    if (!files_.empty()) {
      std::vector<FileRead> due;
      due.swap(files_);
      for (FileRead& f : due) http_detail::ReadLocalFile(*f.req, f.limit, f.maxSidePixels);
    }
    for (auto& t : transfers_) {
      if (!t->finished && !t->req->abortRequested()) continue;
      Complete(*t);
    }
    transfers_.erase(std::remove_if(transfers_.begin(), transfers_.end(),
                                    [](const auto& t) { return t->fetch == nullptr; }),
                     transfers_.end());
  }

  int ActiveCount() const { return int(transfers_.size() + files_.size()); }

  void AbortAll() {
    for (auto& t : transfers_) {
      t->req->Abort();
      Complete(*t);
    }
    transfers_.clear();
    for (auto& f : files_)
      f.req->Finish(HttpResult::ConnectionError, 0, "aborted: " + f.req->url());
    files_.clear();
  }

 private:
  struct Transfer {
    emscripten_fetch_t* fetch = nullptr;
    std::shared_ptr<HttpRequest> req;
    size_t limit = 0;
    int maxSidePixels = kMaxImageSidePixels;
    bool finished = false;  // the browser is done with it (success, error or our cut)
    bool tooLarge = false;
  };
  struct FileRead {
    std::shared_ptr<HttpRequest> req;
    size_t limit;
    int maxSidePixels;
  };

  FetchClient() { Engine::Get().AddSystem(this, -900); }

  static void Fail(const std::shared_ptr<HttpRequest>& req, std::string why) {
    req->Finish(HttpResult::ConnectionError, 0, std::move(why));
  }

  // The browser's callbacks only mark the transfer; the request is finished at the next Pump.
  static void OnDone(emscripten_fetch_t* fetch) {
    static_cast<Transfer*>(fetch->userData)->finished = true;
  }

  // A declared or received size over the limit ends the transfer at once.
  static void OnProgress(emscripten_fetch_t* fetch) {
    auto* t = static_cast<Transfer*>(fetch->userData);
    uint64_t received = fetch->dataOffset + fetch->numBytes;
    if (fetch->totalBytes > t->limit || received > t->limit) {
      t->tooLarge = true;
      t->finished = true;
    }
  }

  void Complete(Transfer& t) {
    emscripten_fetch_t* f = t.fetch;
    HttpRequest& req = *t.req;
    const long status = f->status;
    const bool complete = f->readyState == 4;  // DONE
    if (req.abortRequested() && !t.tooLarge && !(complete && t.finished)) {
      req.Finish(HttpResult::ConnectionError, 0, "aborted: " + req.url());
    } else if (t.tooLarge || (complete && f->numBytes > t.limit)) {
      req.Finish(HttpResult::DataProcessingError, status,
                 "reply larger than " + std::to_string(t.limit) + " bytes: " + req.url());
    } else if (status == 0) {
      // No reply: unreachable, refused, timed out or withheld by the browser (CORS).
      req.Finish(HttpResult::ConnectionError, 0,
                 std::string(f->statusText[0] ? f->statusText : "no reply") + ": " + req.url());
    } else {
      req.mutableBody().assign(f->data ? f->data : "", f->data ? size_t(f->numBytes) : 0);
      if (status >= 400) {
        req.Finish(HttpResult::ProtocolError, status,
                   "HTTP " + std::to_string(status) + ": " + req.url());
      } else {
        req.Finish(HttpResult::Success, status, "");
        if (req.kind() == HttpRequest::Kind::Image) http_detail::DecodeImage(req, t.maxSidePixels);
      }
    }
    // Closing also aborts a transfer still under way; its callbacks no longer come.
    emscripten_fetch_close(f);
    t.fetch = nullptr;
  }

  std::vector<std::unique_ptr<Transfer>> transfers_;
  std::vector<FileRead> files_;
};

std::shared_ptr<HttpRequest> StartRequest(const std::string& address, HttpRequest::Kind kind,
                                          const HttpOptions& options) {
  auto req = std::make_shared<HttpRequest>(address, kind);
  FetchClient::Get().Start(req, options);
  if (req->isDone()) Log::Warn("HTTP: " + req->error());
  return req;
}

}  // namespace

std::shared_ptr<HttpRequest> Http::Get(const std::string& address, const HttpOptions& options) {
  return StartRequest(address, HttpRequest::Kind::Text, options);
}

std::shared_ptr<HttpRequest> Http::GetTexture(const std::string& address,
                                              const HttpOptions& options) {
  return StartRequest(address, HttpRequest::Kind::Image, options);
}

int Http::ActiveCount() { return FetchClient::Get().ActiveCount(); }
void Http::AbortAll() { FetchClient::Get().AbortAll(); }
void Http::Pump() { FetchClient::Get().Pump(); }

}  // namespace mb
