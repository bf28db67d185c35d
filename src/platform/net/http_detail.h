// Shared by the two HTTP clients (http.cpp on libcurl, http_fetch.cpp on the browser's fetch).
#pragma once

#include <cstddef>

#include "platform/net/http.h"

namespace mb::http_detail {

// Turns a finished image request's body into its texture, or finishes it with a processing
// error (not an image, or larger than maxSidePixels a side).
void DecodeImage(HttpRequest& req, int maxSidePixels);
// Finishes a request for an allowed file: address from disk (at most `limit` bytes; images at
// most maxSidePixels a side).
void ReadLocalFile(HttpRequest& req, size_t limit, int maxSidePixels);

}  // namespace mb::http_detail
