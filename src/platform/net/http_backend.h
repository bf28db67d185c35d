// Internal to platform/net: the two ways a request reaches a server, behind one front (http.cpp).
// The front checks addresses, reads allowed files, logs refusals and runs the engine hook; a
// backend only moves bytes for http and https addresses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/net/http.h"

namespace mb::http_detail {

// What a backend is asked to fetch: an http or https address the front has accepted.
struct TransferJob {
  std::shared_ptr<HttpRequest> req;
  HttpOptions options;
  int maxSidePixels = kMaxImageSidePixels;  // image requests: at most this many pixels a side
};

class HttpBackend {
 public:
  virtual ~HttpBackend() = default;
  // Starts the transfer; false (the request untouched) when it cannot start.
  virtual bool Start(TransferJob job) = 0;
  // Finishes every transfer whose reply is complete, failed or was aborted.
  virtual void Pump() = 0;
  virtual int ActiveCount() const = 0;
  // Ends every transfer with a ConnectionError.
  virtual void AbortAll() = 0;
};

// libcurl's multi interface (http_curl.cpp; the desktop).
std::unique_ptr<HttpBackend> MakeCurlBackend();

// The few calls the browser backend makes into the page (emscripten's fetch, on the page's
// XMLHttpRequest); the desktop tests give a fake of them. Callbacks come on the main thread
// between frames.
class FetchPage {
 public:
  using Handle = uint32_t;  // 0: no transfer
  struct Reply {
    bool complete = false;   // the page's readyState is DONE
    long status = 0;         // 0: no reply (unreachable, refused, timed out or withheld by CORS)
    std::string statusText;  // the page's words for a missing reply
    const char* data = nullptr;
    size_t numBytes = 0;
  };
  struct Callbacks {
    std::function<void()> onDone;  // success or error
    // Bytes received so far and the size the server declared (0 when it did not).
    std::function<void(uint64_t receivedBytes, uint64_t declaredBytes)> onProgress;
  };

  virtual ~FetchPage() = default;
  virtual Handle Open(const std::string& url, unsigned timeoutMilliseconds, Callbacks calls) = 0;
  virtual Reply Read(Handle transfer) const = 0;
  // Frees the transfer (and aborts it if it is still running); its callbacks no longer come.
  virtual void Close(Handle transfer) = 0;
};

// The browser's fetch (http_fetch.cpp), on `page`, which must outlive the backend.
std::unique_ptr<HttpBackend> MakeFetchBackend(FetchPage& page);
// The page of the browser build (http_fetch_page.cpp; only there).
FetchPage& BrowserPage();

}  // namespace mb::http_detail
