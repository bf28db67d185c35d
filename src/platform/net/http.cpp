// The one front of HTTP for both builds: address rules, allowed file reads, the refusal log and
// the engine hook. What differs between the desktop and the browser is the backend behind it
// (http_backend.h): libcurl on the desktop, the page's fetch in the browser.
#include "platform/net/http.h"

#include <algorithm>
#include <vector>

#include "platform/core/log.h"
#include "platform/loop/engine.h"
#include "platform/net/http_backend.h"
#include "platform/net/http_detail.h"
#include "platform/net/url.h"

namespace mb {

namespace {

using http_detail::HttpBackend;

// The requests of the process. Never destroyed: the engine keeps a pointer to it for the life of
// the process.
class HttpFront final : public EngineSystem {
 public:
  static HttpFront& Get() {
    static HttpFront* front = new HttpFront();
    return *front;
  }

  void Start(const std::shared_ptr<HttpRequest>& req, const HttpOptions& options) {
    const std::string& address = req->url();
    const int maxSide = std::min(options.maxImageSidePixels, kMaxImageSidePixels);
    if (url::IsFile(address)) {
      if (!options.allowLocalFiles) {
        return Fail(req, "file addresses are not allowed here: " + address);
      }
      files_.push_back({req, options.maxBytes, maxSide});
      return;
    }
    if (!url::IsHttp(address)) return Fail(req, "not an http or https address: " + address);
    if (!backend_->Start({req, options, maxSide})) {
      Fail(req, "cannot start a transfer for " + address);
    }
  }

  // The transfers' callbacks see this frame's input (the system's row follows the input's).
  void PollInput() override { Pump(); }

  void Pump() {
    ReadFiles();
    backend_->Pump();
  }

  int ActiveCount() const { return backend_->ActiveCount() + int(files_.size()); }

  void AbortAll() {
    backend_->AbortAll();
    for (auto& f : files_)
      f.req->Finish(HttpResult::ConnectionError, 0, "aborted: " + f.req->url());
    files_.clear();
  }

 private:
  struct FileRead {
    std::shared_ptr<HttpRequest> req;
    size_t limit;
    int maxSidePixels;
  };

#ifdef __EMSCRIPTEN__
  HttpFront() : backend_(http_detail::MakeFetchBackend(http_detail::BrowserPage())) {}
#else
  HttpFront() : backend_(http_detail::MakeCurlBackend()) {}
#endif

  static void Fail(const std::shared_ptr<HttpRequest>& req, std::string why) {
    req->Finish(HttpResult::ConnectionError, 0, std::move(why));
  }

  // File addresses finish one frame after they were asked for, like a fast network reply.
  void ReadFiles() {
    if (files_.empty()) return;
    std::vector<FileRead> due;
    // Swapping the queue out leaves files_ empty, so a file request added during the reads waits
    // for the next Pump and does not disturb the loop.
    due.swap(files_);
    for (FileRead& f : due) http_detail::ReadLocalFile(*f.req, f.limit, f.maxSidePixels);
  }

  std::unique_ptr<HttpBackend> backend_;
  std::vector<FileRead> files_;
};

std::shared_ptr<HttpRequest> StartRequest(const std::string& address, HttpRequest::Kind kind,
                                          const HttpOptions& options) {
  auto req = std::make_shared<HttpRequest>(address, kind);
  HttpFront::Get().Start(req, options);
  if (req->isDone()) Log::Warn("HTTP: " + req->error());
  return req;
}

}  // namespace

void Http::Init() { Engine::Get().Install(SystemId::Http, &HttpFront::Get()); }

std::shared_ptr<HttpRequest> Http::Get(const std::string& address, const HttpOptions& options) {
  return StartRequest(address, HttpRequest::Kind::Text, options);
}

std::shared_ptr<HttpRequest> Http::GetTexture(const std::string& address,
                                              const HttpOptions& options) {
  return StartRequest(address, HttpRequest::Kind::Image, options);
}

int Http::ActiveCount() { return HttpFront::Get().ActiveCount(); }
void Http::AbortAll() { HttpFront::Get().AbortAll(); }
void Http::Pump() { HttpFront::Get().Pump(); }

}  // namespace mb
