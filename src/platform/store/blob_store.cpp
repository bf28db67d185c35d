/*
 * Keeps byte strings under checked relative names, with the storage chosen at build time: base64
 * entries in the page's local storage under Emscripten, files below the data path otherwise. Both
 * versions of Save and Load run ValidName before the name becomes a key or path. Load reports
 * three outcomes through two channels: bytes, nullopt with an empty error for an absent blob, and
 * nullopt with a message for a failure.
 */
#include "platform/store/blob_store.h"

#include <cstdint>
#include <filesystem>

#include "platform/core/paths.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <cstdlib>
#include <cstring>
#endif

namespace mb::BlobStore {

bool ValidName(const std::string& name) {
  if (name.empty() || name.size() > 128 || name.front() == '/' || name.back() == '/') return false;
  size_t partStart = 0;
  // Goes one step past the end so that the last part is checked like the others: "runs/a.bin" is
  // tested as "runs" at the slash and "a.bin" at i == size. A doubled slash gives an empty part
  // and is refused.
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || name[i] == '/') {
      const std::string part = name.substr(partStart, i - partStart);
      if (part.empty() || part == "." || part == "..") return false;
      partStart = i + 1;
      continue;
    }
    const char c = name[i];
    // Leaving out backslash and colon keeps Windows separators and drive letters out of the path;
    // leaving out upper case means no two names differ by case alone, which some file systems
    // would treat as one file.
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.')) {
      return false;
    }
  }
  return true;
}

#ifdef __EMSCRIPTEN__

// Local storage holds text: the bytes go in as base64 under "motorbike.blob:<name>".
// JavaScript inside: keep the formatter out.
// clang-format off
EM_JS(int, mb_blob_save, (const char* name, const uint8_t* data, int size), {
  try {
    var bytes = HEAPU8.subarray(data, data + size);
    var text = "";
    // Converted in chunks because apply passes each byte as an argument and engines limit how many
    // a call may take. 20000 bytes go as 8192, 8192 and 3616.
    for (var i = 0; i < bytes.length; i += 8192) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    }
    // btoa accepts only characters up to 255, which holds here because each character stands for
    // one byte.
    window.localStorage.setItem("motorbike.blob:" + UTF8ToString(name), btoa(text));
    return 1;
  } catch (e) {
    return 0;
  }
});

// A malloc'd buffer: 4 bytes of length (-1 absent, -2 unreadable, -3 too big), then the bytes.
EM_JS(uint8_t*, mb_blob_load, (const char* name, int maxBytes), {
  var length = -1;
  var bytes = null;
  try {
    var text = window.localStorage.getItem("motorbike.blob:" + UTF8ToString(name));
    if (text != null) {
      var decoded = atob(text);
      if (decoded.length > maxBytes) {
        length = -3;
      } else {
        bytes = new Uint8Array(decoded.length);
        for (var i = 0; i < decoded.length; ++i) bytes[i] = decoded.charCodeAt(i);
        length = bytes.length;
      }
    }
  } catch (e) {
    // Reached when storage access throws or when atob rejects text that is not base64.
    length = -2;
  }
  var out = _malloc(4 + (bytes ? bytes.length : 0));
  HEAP32[out >> 2] = length;
  if (bytes) HEAPU8.set(bytes, out + 4);
  return out;
});
// clang-format on

bool Save(const std::string& name, const std::string& bytes, std::string& error) {
  if (!ValidName(name)) {
    error = "invalid name " + name;
    return false;
  }
  const int ok =
      mb_blob_save(name.c_str(), reinterpret_cast<const uint8_t*>(bytes.data()), int(bytes.size()));
  if (!ok) error = "the page's storage refused the write";
  return ok != 0;
}

std::optional<std::string> Load(const std::string& name, size_t maxBytes, std::string& error) {
  // Cleared first, so a message left from an earlier call cannot make an absent blob look like a
  // failure.
  error.clear();
  if (!ValidName(name)) {
    error = "invalid name " + name;
    return std::nullopt;
  }
  uint8_t* raw = mb_blob_load(name.c_str(), int(maxBytes));
  int32_t length = 0;
  std::memcpy(&length, raw, 4);
  std::optional<std::string> result;
  // Zero is a stored empty blob and gives an empty string, not nullopt. A length of -1 matches no
  // branch, so the result is nullopt with error still empty.
  if (length >= 0) {
    result = std::string(reinterpret_cast<const char*>(raw) + 4, size_t(length));
  } else if (length == -2) {
    error = "the page's storage entry is not readable";
  } else if (length == -3) {
    error = "larger than " + std::to_string(maxBytes) + " bytes";
  }
  // The buffer came from malloc on the JavaScript side and belongs to this function; the bytes
  // were copied into result above.
  std::free(raw);
  return result;
}

#else

bool Save(const std::string& name, const std::string& bytes, std::string& error) {
  if (!ValidName(name)) {
    error = "invalid name " + name;
    return false;
  }
  const std::filesystem::path path(Paths::Data(name));
  // A name may hold folders: "runs/a.bin" needs "runs" to exist before the file can be written.
  if (!Paths::MakeDirs(path.parent_path().string())) {
    error = "cannot create " + path.parent_path().string();
    return false;
  }
  if (!Paths::WriteText(path.string(), bytes)) {
    error = "cannot write " + path.string();
    return false;
  }
  return true;
}

std::optional<std::string> Load(const std::string& name, size_t maxBytes, std::string& error) {
  error.clear();
  if (!ValidName(name)) {
    error = "invalid name " + name;
    return std::nullopt;
  }
  const std::string path = Paths::Data(name);
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return std::nullopt;
  // Looked at before it is read: an oversized file is never loaded whole.
  const auto size = std::filesystem::file_size(path, ec);
  // If the size cannot be found, the read still goes ahead and the check after it applies the
  // limit.
  if (!ec && size > maxBytes) {
    error = path + " is larger than " + std::to_string(maxBytes) + " bytes";
    return std::nullopt;
  }
  std::string why;
  auto text = Paths::ReadText(path, &why);
  if (!text) {
    error = path + ": " + (why.empty() ? std::string("cannot be read") : why);
    return std::nullopt;
  }
  // Checked again on the bytes actually read, since the file can grow after its size was taken.
  if (text->size() > maxBytes) {
    error = path + " is larger than " + std::to_string(maxBytes) + " bytes";
    return std::nullopt;
  }
  return text;
}

#endif

}  // namespace mb::BlobStore
