// Asynchronous HTTP GET of text and of images, on libcurl's multi interface, advanced once per
// frame by the engine (no threads, no blocking waits). A request is an AsyncOperation, so a
// routine waits for it with `co_await`:
//
//   auto request = mb::Http::Get(url);
//   co_await request;
//   if (request->isNetworkError()) ...      // no usable reply at all
//   else if (request->isHttpError()) ...    // a reply with status 400 or above
//   else use(request->text());
//
// Only http and https leave the game; redirects may only lead to http or https. `file:`
// addresses are read from disk only when the caller allows them (the shipped default feed):
// "file:///absolute/path" or "file:relative/path" (relative to the asset folder).
// The program installs the client in the engine's tick at start-up (Http::Init); without it
// requests advance only when Http::Pump is called.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/loop/routine.h"

namespace mb {

class Texture;

struct HttpOptions {
  float connectTimeoutSeconds = 10;  // seconds to reach the server
  float totalTimeoutSeconds = 30;    // seconds for the whole transfer, redirects included
  size_t maxBytes = 4u << 20;        // a longer reply is an error (body bytes after decoding)
  bool allowLocalFiles = false;      // accept file: addresses
  int maxImageSidePixels = 4096;     // image requests: a larger picture is refused undecoded
};

// The outcome of a request. ConnectionError and DataProcessingError both mean that no usable
// reply arrived (isNetworkError); ProtocolError is a reply with an HTTP error status.
enum class HttpResult {
  InProgress,
  Success,
  ConnectionError,     // no connection, no reply, time-out, refused address, unreadable file
  ProtocolError,       // status 400 or above; the body is still there
  DataProcessingError  // the reply was too large or (for images) not an image
};

class HttpRequest final : public AsyncOperation {
 public:
  enum class Kind { Text, Image };

  bool isDone() const override { return result_ != HttpResult::InProgress; }
  HttpResult result() const { return result_; }
  bool isNetworkError() const {
    return result_ == HttpResult::ConnectionError || result_ == HttpResult::DataProcessingError;
  }
  bool isHttpError() const { return result_ == HttpResult::ProtocolError; }

  const std::string& url() const { return url_; }
  Kind kind() const { return kind_; }
  // HTTP status of the final reply; 0 when none came (and for files).
  long responseCode() const { return responseCode_; }
  // One line saying what went wrong; empty on success.
  const std::string& error() const { return error_; }
  // The body as received (also on an HTTP error status).
  const std::string& text() const { return body_; }
  // Image requests: the decoded picture on success, else null.
  const std::shared_ptr<Texture>& texture() const { return texture_; }

  // Gives up on the transfer; the request finishes with a ConnectionError at the next frame.
  void Abort();

  // Client use.
  HttpRequest(std::string url, Kind kind) : url_(std::move(url)), kind_(kind) {}
  void Finish(HttpResult result, long code, std::string error);
  std::string& mutableBody() { return body_; }
  void SetTexture(std::shared_ptr<Texture> t) { texture_ = std::move(t); }
  bool abortRequested() const { return abortRequested_; }

 private:
  std::string url_;
  Kind kind_;
  HttpResult result_ = HttpResult::InProgress;
  long responseCode_ = 0;
  std::string error_;
  std::string body_;
  std::shared_ptr<Texture> texture_;
  bool abortRequested_ = false;
};

class Http {
 public:
  // Installs the client in its row of the engine's system table (idempotent).
  static void Init();
  // Starts a GET whose body is kept as text.
  static std::shared_ptr<HttpRequest> Get(const std::string& url, const HttpOptions& options = {});
  // Starts a GET whose body is decoded as an image (PNG or JPEG) into a texture.
  static std::shared_ptr<HttpRequest> GetTexture(const std::string& url,
                                                 const HttpOptions& options = {});
  // Requests still running.
  static int ActiveCount();
  // Ends every running request with a ConnectionError (tests, shutdown).
  static void AbortAll();
  // Advances the transfers now (the engine does this once per frame).
  static void Pump();
};

// Largest icon or picture accepted from outside, in pixels per side; bigger ones are refused
// before decoding so that a small compressed file cannot ask for gigabytes.
constexpr int kMaxImageSidePixels = 4096;

}  // namespace mb
