// Every file the game touches goes through here (the browser build maps these elsewhere).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace mb {

class Paths {
 public:
  // Folder of the shipped assets (scenes, templates, settings): the one set, else the one
  // LocateAssetDir finds.
  static const std::string& AssetDir();
  static void SetAssetDir(const std::string& dir);
  // Absolute path of an asset given relative to the asset folder.
  static std::string Asset(const std::string& relative);
  // Where the assets are, wherever the program was started from: $MOTORBIKE_ASSET_DIR if set,
  // else <exe dir>/../share/motorbike/assets (installed), else an `assets` folder in the
  // executable's folder or up to three above it (a build folder links the source tree's).
  // Empty when none holds the game's assets; `tried` gets every place looked at.
  static std::string LocateAssetDir(std::vector<std::string>* tried = nullptr);
  // Folder of the running executable (empty when the system does not say).
  static std::string ExecutableDir();
  // Per-user data folder ($XDG_DATA_HOME/motorbike or ~/.local/share/motorbike), created on
  // first use; overridden by --data-dir.
  static const std::string& DataDir();
  static void SetDataDir(const std::string& dir);
  static std::string Data(const std::string& relative);

  // Whole-file helpers. ReadText reads regular files only (never a device, a FIFO or a folder,
  // which could block or never end) of at most kMaxReadBytes; it returns nullopt when the file
  // cannot be read, with the reason in `why` when given ("not a regular file", ...).
  static constexpr size_t kMaxReadBytes = size_t(32) << 20;
  static std::optional<std::string> ReadText(const std::string& path, std::string* why = nullptr);
  // Writes atomically (temporary file, then rename). Returns false on failure, and when `path`
  // names anything but a regular file or nothing (a FIFO, a device, a folder: the rename would
  // put a regular file in its place).
  [[nodiscard]] static bool WriteText(const std::string& path, const std::string& text);
  // Why `path` may not take a file the player asked for (a screenshot, a recorded ride): it lies
  // inside the data folder (where the progress store and its lock live), or names anything but
  // a regular file or a new one in a folder that exists. Empty when it may.
  static std::string RefuseOutputFile(const std::string& path);
  // The same for a folder that takes output files: inside the data folder, or not a folder.
  static std::string RefuseOutputFolder(const std::string& dir);
  [[nodiscard]] static bool MakeDirs(const std::string& dir);
  static bool Exists(const std::string& path);

  // One copy of the program per data folder: takes the folder's lock file and holds it for the
  // rest of the process's life. False, with a one-line `error`, when another process holds it.
  // Taking it again in the same process is a no-op.
  [[nodiscard]] static bool LockDataDir(std::string& error);
};

}  // namespace mb
