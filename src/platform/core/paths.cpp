#include "platform/core/paths.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/core/log.h"

namespace fs = std::filesystem;

namespace mb {

namespace {

struct State {
  std::mutex mutex;
  std::string assetDir;  // empty until set or located
  std::string dataDir;
  bool dataDirSet = false;    // dataDir chosen (by SetDataDir or the default)
  bool dataDirReady = false;  // creation attempted
  std::string lockedDir;      // data folder whose lock file this process holds
};

// Allocated once and never freed, so paths still work while static objects are being destroyed at
// exit.
State& GetState() {
  static State* state = new State();
  return *state;
}

// An empty variable counts as unset. With neither variable the folder is relative to the working
// directory.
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

#ifndef __EMSCRIPTEN__
// A folder holds the game's assets when it has the files every run reads first.
bool LooksLikeAssets(const fs::path& dir) {
  std::error_code ec;
  return fs::is_regular_file(dir / "settings.json", ec) &&
         fs::is_regular_file(dir / "levels.json", ec) && fs::is_directory(dir / "scenes", ec);
}
#endif

// True when `path` is a regular file (links followed) or names nothing yet.
bool RegularOrAbsent(const std::string& path) {
  std::error_code ec;
  fs::file_status st = fs::status(path, ec);
  if (st.type() == fs::file_type::not_found) return true;
  return !ec && fs::is_regular_file(st);
}

// `path` with links and "." / ".." resolved as far as it exists.
fs::path Resolved(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
  return ec ? fs::absolute(path, ec).lexically_normal() : p;
}

bool Inside(const fs::path& p, const fs::path& dir) {
  auto d = dir.begin(), x = p.begin();
  for (; d != dir.end(); ++d, ++x) {
    if (d->empty()) continue;  // a trailing separator
    if (x == p.end() || *x != *d) return false;
  }
  return true;
}

}  // namespace

std::string Paths::ExecutableDir() {
#ifdef __EMSCRIPTEN__
  return "/";
#else
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return {};
  return exe.parent_path().string();
#endif
}

std::string Paths::LocateAssetDir(std::vector<std::string>* tried) {
#ifdef __EMSCRIPTEN__
  // The page packs the assets into its own file system at a fixed place.
  if (tried) tried->push_back("/assets");
  return "/assets";
#else
  std::vector<fs::path> candidates;
  if (const char* env = std::getenv("MOTORBIKE_ASSET_DIR"); env && *env) {
    // Chosen by the user: used or reported, never replaced by a guess.
    if (tried) tried->push_back(env);
    return LooksLikeAssets(env) ? fs::path(env).lexically_normal().string() : std::string();
  }
  const std::string exeDir = ExecutableDir();
  if (!exeDir.empty()) {
    const fs::path exe(exeDir);
    // Installed: <prefix>/bin/motorbike beside <prefix>/share/motorbike/assets.
    candidates.push_back(exe.parent_path() / "share" / "motorbike" / "assets");
    // A build folder: it links the source tree's assets as <build>/assets; tools and benchmarks
    // sit a folder or two deeper, and a build folder inside the source tree finds them above.
    fs::path dir = exe;
    for (int up = 0; up < 4 && !dir.empty(); ++up) {
      candidates.push_back(dir / "assets");
      if (dir == dir.parent_path()) break;
      dir = dir.parent_path();
    }
  }
  for (const fs::path& c : candidates) {
    if (tried) tried->push_back(c.string());
    if (LooksLikeAssets(c)) {
      std::error_code ec;
      fs::path canonical = fs::canonical(c, ec);
      return ec ? c.lexically_normal().string() : canonical.string();
    }
  }
  return {};
#endif
}

std::string Paths::RefuseOutputFile(const std::string& path) {
  if (path.empty()) return "no file name given";
  const fs::path target = Resolved(path);
  if (Inside(target, Resolved(DataDir()))) {
    return "lies inside the data folder " + DataDir() + ", which holds the progress store";
  }
  std::error_code ec;
  fs::file_status st = fs::status(path, ec);
  if (st.type() != fs::file_type::not_found) {
    if (ec || !fs::is_regular_file(st)) return "is not a regular file";
    return {};
  }
  const fs::path parent = target.parent_path();
  if (!parent.empty() && !fs::is_directory(parent, ec)) return "is in no folder that exists";
  return {};
}

std::string Paths::RefuseOutputFolder(const std::string& dir) {
  if (dir.empty()) return "no folder given";
  if (Inside(Resolved(dir), Resolved(DataDir()))) {
    return "lies inside the data folder " + DataDir() + ", which holds the progress store";
  }
  std::error_code ec;
  fs::file_status st = fs::status(dir, ec);
  if (st.type() != fs::file_type::not_found && !fs::is_directory(st)) return "is not a folder";
  return {};
}

const std::string& Paths::AssetDir() {
  State& s = GetState();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.assetDir.empty()) return s.assetDir;
  }
  std::string located = LocateAssetDir();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.assetDir.empty()) s.assetDir = located.empty() ? std::string("assets") : located;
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
    // Set before the attempt, so a folder that cannot be created is warned about once, not on each
    // call; the path is returned either way. The mutex is held here and is not recursive, so
    // MakeDirs must not call DataDir.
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

std::optional<std::string> Paths::ReadText(const std::string& path, std::string* why) {
  auto fail = [why](const std::string& reason) -> std::optional<std::string> {
    if (why) *why = reason;
    return std::nullopt;
  };
  // Checked before opening: opening a FIFO blocks, and /dev/zero never ends.
  std::error_code ec;
  // status follows symbolic links, so a link to a regular file is accepted.
  fs::file_status st = fs::status(path, ec);
  if (ec || !fs::exists(st)) return fail("no such file");
  if (!fs::is_regular_file(st)) return fail("not a regular file");
  std::uintmax_t size = fs::file_size(path, ec);
  // A failed size query is not an error here; the read loop enforces the same cap.
  if (!ec && size > kMaxReadBytes) {
    return fail("larger than " + std::to_string(kMaxReadBytes >> 20) + " MB");
  }
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return fail("cannot be opened");
  std::string text;
  char buffer[1 << 16];
  size_t n;
  bool tooLarge = false;
  // The cap holds while reading too: the file may have grown since it was measured.
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    if (text.size() + n > kMaxReadBytes) {
      tooLarge = true;
      break;
    }
    text.append(buffer, n);
  }
  // fread returns 0 both at the end and on an error; ferror tells them apart and must be asked
  // before the file is closed.
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (tooLarge) return fail("larger than " + std::to_string(kMaxReadBytes >> 20) + " MB");
  if (failed) return fail("read error");
  return text;
}

bool Paths::WriteText(const std::string& path, const std::string& text) {
  static std::atomic<unsigned> counter{0};
  std::string temp = path + ".tmp";
  temp += "." + std::to_string(static_cast<long>(::getpid()));
  temp += "." + std::to_string(counter.fetch_add(1));

  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  ok = std::fflush(f) == 0 && ok;
  ok = ::fsync(::fileno(f)) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  std::error_code ec;
  // Checked last, just before the rename, to keep the window for a swap small.
  ok = ok && RegularOrAbsent(path);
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
  // create_directories reports false for a folder that already exists, so success is judged by
  // whether the folder is there afterwards.
  return fs::is_directory(dir, ec);
}

bool Paths::Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

bool Paths::LockDataDir(std::string& error) {
  const std::string dir = DataDir();
  State& s = GetState();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.lockedDir == dir) return true;
  }
  const std::string file = Join(dir, "motorbike.lock");
  // flock, not fcntl locks: those would be dropped when any descriptor of the file closes.
  // The descriptor stays open (and locked) until the process ends; the kernel releases it
  // even after a crash, so a stale file never blocks a start.
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "cannot open the lock file " + file;
    return false;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    error = "another copy of the game is already using the data folder " + dir;
    return false;
  }
  std::lock_guard<std::mutex> lock(s.mutex);
  s.lockedDir = dir;
  return true;
}

}  // namespace mb
