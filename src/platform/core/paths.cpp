#include "platform/core/paths.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

#if defined(__unix__) || defined(__APPLE__) || defined(__EMSCRIPTEN__)
#include <unistd.h>
#define MB_HAVE_FSYNC 1
#endif

#include "platform/core/log.h"

namespace fs = std::filesystem;

namespace mb {

namespace {

#ifdef MB_DEFAULT_ASSET_DIR
constexpr const char* kDefaultAssetDir = MB_DEFAULT_ASSET_DIR;
#else
constexpr const char* kDefaultAssetDir = "assets";
#endif

struct State {
  std::mutex mutex;
  std::string assetDir = kDefaultAssetDir;
  std::string dataDir;
  bool dataDirSet = false;    // dataDir chosen (by SetDataDir or the default)
  bool dataDirReady = false;  // creation attempted
};

State& GetState() {
  static State* state = new State();
  return *state;
}

std::string DefaultDataDir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg) return (fs::path(xdg) / "motorbike").string();
  const char* home = std::getenv("HOME");
  if (home && *home) return (fs::path(home) / ".local" / "share" / "motorbike").string();
  return (fs::path(".local") / "share" / "motorbike").string();
}

std::string Join(const std::string& dir, const std::string& relative) {
  if (relative.empty()) return dir;
  if (dir.empty() || fs::path(relative).is_absolute()) return relative;
  if (dir.back() == '/') return dir + relative;
  return dir + "/" + relative;
}

}  // namespace

const std::string& Paths::AssetDir() {
  State& s = GetState();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.assetDir;
}

void Paths::SetAssetDir(const std::string& dir) {
  State& s = GetState();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.assetDir = dir;
}

std::string Paths::Asset(const std::string& relative) { return Join(AssetDir(), relative); }

const std::string& Paths::DataDir() {
  State& s = GetState();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.dataDirSet) {
    s.dataDir = DefaultDataDir();
    s.dataDirSet = true;
  }
  if (!s.dataDirReady) {
    s.dataDirReady = true;
    if (!MakeDirs(s.dataDir)) Log::Warn("paths: cannot create the data folder " + s.dataDir);
  }
  return s.dataDir;
}

void Paths::SetDataDir(const std::string& dir) {
  State& s = GetState();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.dataDir = dir;
  s.dataDirSet = true;
  s.dataDirReady = false;  // created on first use
}

std::string Paths::Data(const std::string& relative) { return Join(DataDir(), relative); }

std::optional<std::string> Paths::ReadText(const std::string& path) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) return std::nullopt;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  std::string text;
  char buffer[1 << 16];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return std::nullopt;
  return text;
}

bool Paths::WriteText(const std::string& path, const std::string& text) {
  static std::atomic<unsigned> counter{0};
  std::string temp = path + ".tmp";
#ifdef MB_HAVE_FSYNC
  temp += "." + std::to_string(static_cast<long>(::getpid()));
#endif
  temp += "." + std::to_string(counter.fetch_add(1));

  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  ok = std::fflush(f) == 0 && ok;
#ifdef MB_HAVE_FSYNC
  ok = ::fsync(::fileno(f)) == 0 && ok;
#endif
  ok = std::fclose(f) == 0 && ok;
  std::error_code ec;
  if (ok) {
    fs::rename(temp, path, ec);
    ok = !ec;
  }
  if (!ok) fs::remove(temp, ec);
  return ok;
}

bool Paths::MakeDirs(const std::string& dir) {
  if (dir.empty()) return false;
  std::error_code ec;
  fs::create_directories(dir, ec);
  return fs::is_directory(dir, ec);
}

bool Paths::Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

}  // namespace mb
