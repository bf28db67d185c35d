/*
 * Replaces the current scene with one built from a file, keeping a single pending request in
 * shared state. Most entry points only queue; the engine's tick calls detail_ProcessPendingLoad
 * near the end of the frame, which reads, parses and builds before the old scene is destroyed, so
 * a failed load leaves the current one in place. A request without an operation is finished in one
 * call, one with an operation in three. LoadSceneNow skips the queue.
 */
#include "platform/loop/scene_manager.h"

#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/loop/engine.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/world.h"

namespace mb {
namespace {

struct PendingLoad {
  std::string file;  // absolute path
  int buildIndex = -1;
  std::shared_ptr<SceneLoadOperation> op;  // null for a synchronous load
  int stage = 0;                           // async: 0 parse, 1 build, 2 switch
  Json doc;
  std::vector<GameObject*> built;
};

struct State {
  std::vector<std::string> build;
  // -1 before the first load, after a reset and for a scene loaded by file without an index.
  int activeIndex = -1;
  std::string activeFile;
  std::unique_ptr<PendingLoad> pending;
};

State& S() {
  static State s;
  return s;
}

std::string FileForIndex(int buildIndex) {
  const auto& b = S().build;
  if (buildIndex < 0 || buildIndex >= int(b.size())) return {};
  return Paths::Asset(b[size_t(buildIndex)]);
}

bool ParseStage(PendingLoad& p, std::string& error) {
  std::string why;
  auto text = Paths::ReadText(p.file, &why);
  if (!text) {
    error = p.file + ": cannot be read (" + why + ")";
    return false;
  }
  return SceneFile::Parse(*text, p.file, p.doc, error);
}

// Old scene out, new scene in.
void Switch(PendingLoad& p) {
  detail::World::Get().DestroySceneObjects(/*includePersistent=*/false);
  Engine::Get().NotifySceneUnloaded();
  // Set before Commit, so that code run while the new scene goes in already sees its index and
  // file.
  S().activeIndex = p.buildIndex;
  S().activeFile = p.file;
  SceneFile::Commit(p.built);
  p.built.clear();
}

void Queue(std::string file, int buildIndex, std::shared_ptr<SceneLoadOperation> op) {
  auto& pending = S().pending;
  if (pending) {
    // A newer request replaces one that has not switched yet.
    SceneFile::Discard(pending->built);
    // The replaced operation is marked done so that a routine awaiting it is not held for ever;
    // done therefore does not prove that its scene was loaded.
    if (pending->op) pending->op->MarkDone();
  }
  pending = std::make_unique<PendingLoad>();
  pending->file = std::move(file);
  pending->buildIndex = buildIndex;
  pending->op = std::move(op);
}

}  // namespace

void SceneManager::SetBuildScenes(std::vector<std::string> files) { S().build = std::move(files); }
const std::vector<std::string>& SceneManager::buildScenes() { return S().build; }

std::string SceneManager::LoadBuildSettings() {
  std::string path = Paths::Asset("build.json");
  std::string why;
  auto text = Paths::ReadText(path, &why);
  if (!text) return path + ": cannot be read (" + why + ")";
  Json doc;
  std::string error;
  if (!SceneFile::Parse(*text, path, doc, error)) return error;
  if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array()) {
    return path + ": /scenes: expected an array of scene files";
  }
  std::vector<std::string> files;
  for (size_t i = 0; i < doc["scenes"].size(); ++i) {
    if (!doc["scenes"][i].is_string()) {
      return path + ": /scenes/" + std::to_string(i) + ": expected a scene file path";
    }
    files.push_back(doc["scenes"][i].get<std::string>());
  }
  // Reached only when each entry is a string, so a bad file leaves the previous list untouched.
  SetBuildScenes(std::move(files));
  return {};
}

void SceneManager::LoadScene(int buildIndex) {
  std::string file = FileForIndex(buildIndex);
  if (file.empty()) {
    Log::Error("LoadScene: no scene with build index " + std::to_string(buildIndex));
    return;
  }
  Queue(file, buildIndex, nullptr);
}

std::shared_ptr<SceneLoadOperation> SceneManager::LoadSceneAsync(int buildIndex) {
  auto op = std::make_shared<SceneLoadOperation>();
  std::string file = FileForIndex(buildIndex);
  if (file.empty()) {
    Log::Error("LoadSceneAsync: no scene with build index " + std::to_string(buildIndex));
    return op;  // never finishes: the caller's overlay stays, as with a load that hangs
  }
  Queue(file, buildIndex, op);
  return op;
}

void SceneManager::LoadSceneFile(const std::string& path) { Queue(path, -1, nullptr); }

// Switches before it returns, so it must not be called by code that still needs the old scene's
// objects. A load already queued stays queued and is processed later. An empty result means
// success.
std::string SceneManager::LoadSceneNow(const std::string& path, int buildIndex) {
  PendingLoad p;
  p.file = path;
  p.buildIndex = buildIndex;
  std::string error;
  if (!ParseStage(p, error) || !SceneFile::BuildScene(p.doc, p.file, p.built, error)) {
    return error;
  }
  Switch(p);
  return {};
}

int SceneManager::GetActiveSceneBuildIndex() { return S().activeIndex; }
const std::string& SceneManager::activeSceneFile() { return S().activeFile; }

// Returns true only in the call that switched scenes. An async load first handled in frame 10
// parses there (progress 0.5), builds in 11 (1.0) and switches in 12, so full progress comes a
// frame before the operation is marked done.
bool SceneManager::detail_ProcessPendingLoad() {
  auto& pending = S().pending;
  if (!pending) return false;
  PendingLoad& p = *pending;
  std::string error;
  auto fail = [&] {
    Log::Error("scene load failed: " + error);
    if (p.op) p.op->MarkDone();
    // Destroys p, so it comes after the last use of p.op.
    pending.reset();
    return false;
  };
  if (!p.op) {  // synchronous: everything now
    if (!ParseStage(p, error) || !SceneFile::BuildScene(p.doc, p.file, p.built, error)) {
      return fail();
    }
    Switch(p);
    pending.reset();
    return true;
  }
  switch (p.stage) {
    case 0:
      if (!ParseStage(p, error)) return fail();
      p.op->SetProgress(0.5f);
      p.stage = 1;
      return false;
    case 1:
      if (!SceneFile::BuildScene(p.doc, p.file, p.built, error)) return fail();
      p.op->SetProgress(1.0f);
      p.stage = 2;
      return false;
    default: {
      std::shared_ptr<SceneLoadOperation> op = p.op;
      Switch(p);
      op->MarkDone();
      pending.reset();
      return true;
    }
  }
}

void SceneManager::detail_Reset() {
  auto& pending = S().pending;
  // Objects built but not yet switched in are discarded here, before the list that names them is
  // destroyed.
  if (pending) SceneFile::Discard(pending->built);
  pending.reset();
  S().activeIndex = -1;
  S().activeFile.clear();
}

}  // namespace mb
