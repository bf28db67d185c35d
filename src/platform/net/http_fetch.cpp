// The browser's HTTP backend: the page's fetch (emscripten's, on XMLHttpRequest), with the desktop
// client's rules: a reply larger than maxBytes is a processing error, the whole transfer has
// totalTimeoutSeconds. There are no threads: the page calls back on the main thread between
// frames, and a request finishes at the next Pump after its reply is complete, as on the desktop.
// The page calls are behind FetchPage, so this logic is built and tested on the desktop too.
//
// Differences the browser imposes: redirects are followed by the browser (which only follows
// them to http and https); there is no separate connect time-out (the total one covers it); a
// server on another origin must allow the page with CORS headers, and a reply the browser
// withholds for that reason is a ConnectionError.
#include <algorithm>
#include <vector>

#include "platform/net/http_backend.h"
#include "platform/net/http_detail.h"

namespace mb::http_detail {

namespace {

class FetchBackend final : public HttpBackend {
 public:
  explicit FetchBackend(FetchPage& page) : page_(page) {}

  bool Start(TransferJob job) override {
    auto t = std::make_unique<Transfer>();
    t->req = job.req;
    t->limit = job.options.maxBytes;
    t->maxSidePixels = job.maxSidePixels;
    Transfer* raw = t.get();
    FetchPage::Callbacks calls;
    // The page's callbacks only mark the transfer; the request is finished at the next Pump.
    calls.onDone = [raw] { raw->finished = true; };
    // A declared or received size over the limit ends the transfer at once.
    calls.onProgress = [raw](uint64_t received, uint64_t declared) {
      if (declared > raw->limit || received > raw->limit) {
        raw->tooLarge = true;
        raw->finished = true;
      }
    };
    const unsigned timeout = unsigned(std::max(0.0f, job.options.totalTimeoutSeconds) * 1000);
    t->handle = page_.Open(job.req->url(), timeout, std::move(calls));
    if (t->handle == 0) return false;
    transfers_.push_back(std::move(t));
    return true;
  }

  void Pump() override {
    for (auto& t : transfers_) {
      if (!t->finished && !t->req->abortRequested()) continue;
      Complete(*t);
    }
    transfers_.erase(std::remove_if(transfers_.begin(), transfers_.end(),
                                    [](const auto& t) { return t->handle == 0; }),
                     transfers_.end());
  }

  int ActiveCount() const override { return int(transfers_.size()); }

  void AbortAll() override {
    for (auto& t : transfers_) {
      t->req->Abort();
      Complete(*t);
    }
    transfers_.clear();
  }

 private:
  struct Transfer {
    FetchPage::Handle handle = 0;
    std::shared_ptr<HttpRequest> req;
    size_t limit = 0;
    int maxSidePixels = kMaxImageSidePixels;
    bool finished = false;  // the page is done with it (success, error or our cut)
    bool tooLarge = false;
  };

  void Complete(Transfer& t) {
    const FetchPage::Reply f = page_.Read(t.handle);
    HttpRequest& req = *t.req;
    const long status = f.status;
    if (req.abortRequested() && !t.tooLarge && !(f.complete && t.finished)) {
      req.Finish(HttpResult::ConnectionError, 0, "aborted: " + req.url());
    } else if (t.tooLarge || (f.complete && f.numBytes > t.limit)) {
      req.Finish(HttpResult::DataProcessingError, status,
                 "reply larger than " + std::to_string(t.limit) + " bytes: " + req.url());
    } else if (status == 0) {
      // No reply: unreachable, refused, timed out or withheld by the browser (CORS).
      req.Finish(
          HttpResult::ConnectionError, 0,
          (f.statusText.empty() ? std::string("no reply") : f.statusText) + ": " + req.url());
    } else {
      req.mutableBody().assign(f.data ? f.data : "", f.data ? f.numBytes : 0);
      if (status >= 400) {
        req.Finish(HttpResult::ProtocolError, status,
                   "HTTP " + std::to_string(status) + ": " + req.url());
      } else {
        req.Finish(HttpResult::Success, status, "");
        if (req.kind() == HttpRequest::Kind::Image) DecodeImage(req, t.maxSidePixels);
      }
    }
    // Closing also aborts a transfer still under way; its callbacks no longer come.
    page_.Close(t.handle);
    t.handle = 0;
  }

  FetchPage& page_;
  std::vector<std::unique_ptr<Transfer>> transfers_;
};

}  // namespace

std::unique_ptr<HttpBackend> MakeFetchBackend(FetchPage& page) {
  return std::make_unique<FetchBackend>(page);
}

}  // namespace mb::http_detail
