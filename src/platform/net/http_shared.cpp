// What both HTTP clients (libcurl on the desktop, the browser's fetch on the web) share: the
// request object, image decoding with its size rule, and reading allowed file: addresses.
#include <filesystem>
#include <system_error>
#include <vector>

// Debian's libstb carries the implementation: never define STB_IMAGE_IMPLEMENTATION here.
#include <stb_image.h>

#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/net/http.h"
#include "platform/net/http_detail.h"
#include "platform/net/url.h"
#include "platform/render/texture.h"

namespace mb {

void HttpRequest::Abort() {
  if (!isDone()) abortRequested_ = true;
}

void HttpRequest::Finish(HttpResult result, long code, std::string error) {
  result_ = result;
  responseCode_ = code;
  error_ = std::move(error);
}

namespace http_detail {

// Image bodies become textures once the transfer is over; a failure is a processing error.
void DecodeImage(HttpRequest& req, int maxSidePixels) {
  const std::string& body = req.text();
  int w = 0, h = 0, n = 0;
  if (body.empty() || body.size() > size_t(INT32_MAX) ||
      !stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(body.data()), int(body.size()), &w,
                             &h, &n)) {
    req.Finish(HttpResult::DataProcessingError, req.responseCode(), "not an image: " + req.url());
    return;
  }
  if (w > maxSidePixels || h > maxSidePixels) {
    req.Finish(HttpResult::DataProcessingError, req.responseCode(),
               "image too large (" + std::to_string(w) + "x" + std::to_string(h) +
                   " pixels, at most " + std::to_string(maxSidePixels) + "): " + req.url());
    return;
  }
  std::string error;
  auto texture = Texture::Decode(std::vector<uint8_t>(body.begin(), body.end()), error);
  if (!texture) {
    req.Finish(HttpResult::DataProcessingError, req.responseCode(), error + ": " + req.url());
    return;
  }
  req.SetTexture(std::move(texture));
}

void ReadLocalFile(HttpRequest& req, size_t limit, int maxSidePixels) {
  if (req.abortRequested()) {
    req.Finish(HttpResult::ConnectionError, 0, "aborted: " + req.url());
    return;
  }
  auto path = url::FilePath(req.url());
  std::error_code ec;
  if (!path || !std::filesystem::is_regular_file(*path, ec)) {
    req.Finish(HttpResult::ConnectionError, 0, "cannot read file: " + req.url());
    return;
  }
  auto size = std::filesystem::file_size(*path, ec);
  if (ec || size > limit) {
    req.Finish(HttpResult::DataProcessingError, 0,
               "file larger than " + std::to_string(limit) + " bytes: " + req.url());
    return;
  }
  auto text = Paths::ReadText(*path);
  if (!text) {
    req.Finish(HttpResult::ConnectionError, 0, "cannot read file: " + req.url());
    return;
  }
  req.mutableBody() = std::move(*text);
  req.Finish(HttpResult::Success, 0, "");
  if (req.kind() == HttpRequest::Kind::Image) DecodeImage(req, maxSidePixels);
}

}  // namespace http_detail
}  // namespace mb
