// The desktop's HTTP backend: libcurl's multi interface, advanced by the front's Pump (no
// threads, no blocking waits). Redirects only to http and https, at most kMaxRedirects.
#include <curl/curl.h>

#include <algorithm>
#include <vector>

#include "platform/net/http_backend.h"
#include "platform/net/http_detail.h"

namespace mb::http_detail {

namespace {

// Runs each accepted request as one libcurl easy handle inside a shared multi handle. Start
// configures the handle and keeps it in a heap-allocated Transfer; Pump lets libcurl move what
// bytes it can, and they reach the request through OnBody. A finished transfer goes through
// Complete, an aborted one through RemoveAborted; both finish the request, free the handle and set
// done, and a sweep then erases the entry. libcurl holds raw pointers to the Transfer, so it must
// stay at its address until its handle is cleaned up.
constexpr long kMaxRedirects = 5;

class CurlBackend final : public HttpBackend {
 public:
  CurlBackend() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi_ = curl_multi_init();
  }

  bool Start(TransferJob job) override {
    const std::string& address = job.req->url();
    const HttpOptions& options = job.options;
    auto t = std::make_unique<Transfer>();
    t->req = job.req;
    t->limit = options.maxBytes;
    t->maxSidePixels = job.maxSidePixels;
    t->easy = curl_easy_init();
    if (!t->easy) return false;
    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_URL, address.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // Seconds become whole milliseconds, so 0.25 gives 250. libcurl reads 0 as its own default for
    // the connect phase and as no limit for the whole transfer.
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(options.connectTimeoutSeconds * 1000));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, long(options.totalTimeoutSeconds * 1000));
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(options.maxBytes));
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(e, CURLOPT_USERAGENT, "motorbike/1.0");
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &CurlBackend::OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorText);
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    // A handle the multi refused is still ours to free. The request has not been finished, so the
    // front can fail it with its own message.
    if (curl_multi_add_handle(multi_, e) != CURLM_OK) {
      curl_easy_cleanup(e);
      return false;
    }
    transfers_.push_back(std::move(t));
    return true;
  }

  void Pump() override {
    if (transfers_.empty()) return;
    for (auto& t : transfers_) {
      if (t->req->abortRequested()) {
        t->aborted = true;
      }
    }
    // Aborted handles leave before libcurl runs, so they receive no more bytes and no completion
    // message for them can show up below.
    RemoveAborted();
    int running = 0;
    curl_multi_perform(multi_, &running);
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &queued)) {
      if (msg->msg != CURLMSG_DONE) continue;
      Transfer* t = nullptr;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
      // The result is passed by value because removing the handle from the multi, as Complete
      // does, invalidates msg.
      if (t) Complete(*t, msg->data.result);
    }
    transfers_.erase(
        std::remove_if(transfers_.begin(), transfers_.end(), [](const auto& t) { return t->done; }),
        transfers_.end());
  }

  int ActiveCount() const override { return int(transfers_.size()); }

  void AbortAll() override {
    for (auto& t : transfers_) t->aborted = true;
    RemoveAborted();
  }

 private:
  struct Transfer {
    CURL* easy = nullptr;
    std::shared_ptr<HttpRequest> req;
    size_t limit = 0;
    int maxSidePixels = kMaxImageSidePixels;
    bool tooLarge = false;
    bool aborted = false;
    bool done = false;
    char errorText[CURL_ERROR_SIZE] = {};
  };

  static size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    std::string& body = t->req->mutableBody();
    // Exactly the limit is accepted: with 4194304 bytes allowed and 4194000 stored, a chunk of 304
    // fits and one of 305 is refused whole.
    if (body.size() + n > t->limit) {
      t->tooLarge = true;
      return 0;  // makes curl stop with a write error
    }
    body.append(data, n);
    return n;
  }

  void Complete(Transfer& t, CURLcode code) {
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    HttpRequest& req = *t.req;
    // The size test comes first because a refusal in OnBody arrives here as a write error, which
    // the next branch would report as a ConnectionError.
    if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
      req.mutableBody().clear();
      req.Finish(HttpResult::DataProcessingError, status,
                 "reply larger than " + std::to_string(t.limit) + " bytes: " + req.url());
    } else if (code != CURLE_OK) {
      std::string why = t.errorText[0] ? t.errorText : curl_easy_strerror(code);
      req.mutableBody().clear();
      req.Finish(HttpResult::ConnectionError, 0, why + ": " + req.url());
    } else if (status >= 400) {
      req.Finish(HttpResult::ProtocolError, status,
                 "HTTP " + std::to_string(status) + ": " + req.url());
    } else {
      // Success is set before decoding: DecodeImage reads the status back from the request and
      // replaces the result if the picture is unusable.
      req.Finish(HttpResult::Success, status, "");
      if (req.kind() == HttpRequest::Kind::Image) http_detail::DecodeImage(req, t.maxSidePixels);
    }
    curl_multi_remove_handle(multi_, t.easy);
    curl_easy_cleanup(t.easy);
    t.easy = nullptr;
    // Pump is still draining messages at this point, so the entry is only marked and gets erased
    // after the loop.
    t.done = true;
  }

  void RemoveAborted() {
    for (auto& t : transfers_) {
      if (!t->aborted || t->done) continue;
      curl_multi_remove_handle(multi_, t->easy);
      curl_easy_cleanup(t->easy);
      t->easy = nullptr;
      t->done = true;
      t->req->mutableBody().clear();
      t->req->Finish(HttpResult::ConnectionError, 0, "aborted: " + t->req->url());
    }
    transfers_.erase(
        std::remove_if(transfers_.begin(), transfers_.end(), [](const auto& t) { return t->done; }),
        transfers_.end());
  }

  CURLM* multi_ = nullptr;
  std::vector<std::unique_ptr<Transfer>> transfers_;
};

}  // namespace

std::unique_ptr<HttpBackend> MakeCurlBackend() { return std::make_unique<CurlBackend>(); }

}  // namespace mb::http_detail
