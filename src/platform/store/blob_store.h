// Small named blobs of bytes kept beside the progress store, for data that is not progress (a
// level's best run): on the desktop a file under the data folder, written atomically; in the
// browser an entry of the page's local storage of its own. Names are relative paths of
// lower-case letters, digits, '_', '-' and '.', with '/' between parts (no "..", nothing
// absolute), so a name can never leave the data folder.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace mb::BlobStore {

// True when `name` is a valid blob name.
bool ValidName(const std::string& name);

// Writes `bytes` under `name`, replacing what was there. False with `error` on failure.
bool Save(const std::string& name, const std::string& bytes, std::string& error);

// The bytes under `name`, or nullopt: absent (error empty) or unreadable or larger than
// `maxBytes` (error says why).
std::optional<std::string> Load(const std::string& name, size_t maxBytes, std::string& error);

}  // namespace mb::BlobStore
