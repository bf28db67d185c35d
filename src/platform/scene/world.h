// Internal: the engine's object registry and per-callback lists. Not for game code.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

namespace mb {

struct GameObject::Internal {
  static GameObject* New(std::string name, bool asset);
  static void SetAsset(GameObject& o, bool asset) { o.asset_ = asset; }
  static void SetPersistent(GameObject& o, bool p) { o.persistent_ = p; }
  static bool& PendingDestroy(GameObject& o) { return o.pendingDestroy_; }
  static bool& Destroyed(GameObject& o) { return o.destroyed_; }
  static uint64_t& Order(GameObject& o) { return o.order_; }
  static std::vector<std::unique_ptr<Component>>& Components(GameObject& o) {
    return o.components_;
  }
  static void SetActiveFlags(GameObject& o, bool self, bool inHierarchy) {
    o.activeSelf_ = self;
    o.activeInHierarchy_ = inHierarchy;
  }
};

namespace detail {

// A copy of the tree (same names) with fields copied and inner handles remapped, left as an asset.
GameObject* CloneAsAsset(const GameObject& original);

class World {
 public:
  static World& Get();

  // Scene objects in creation order; the world owns them (assets are owned by their loader).
  std::vector<GameObject*>& sceneObjects() { return sceneObjects_; }

  // Moves a built tree (asset flags set) into the scene: creation order, callback lists.
  void CommitToScene(GameObject& root);
  // Awake + OnEnable for the live parts of the tree that have not awoken; queues Start.
  void WakeTree(GameObject& root) { WakeTrees({&root}); }
  void WakeTrees(const std::vector<GameObject*>& roots);
  void WakeComponent(Component& c);
  // Active-in-hierarchy changed somewhere under root (after SetActive or SetParent).
  void RefreshActive(GameObject& root, bool parentActive);

  void QueueStart(Component& c);
  void RunStarts();

  // Callback lists.
  std::vector<Component*> update, fixedUpdate, lateUpdate, animatorIK, gui;

  void MarkForDestroy(GameObject& o);
  void MarkForDestroy(Component& c);
  void ProcessPendingDestroys();
  // Destroys at once every scene object that is not kept across loads (OnDestroy first).
  void DestroySceneObjects(bool includePersistent);
  // Deletes an asset tree that never entered the scene (no callbacks).
  void DeleteAssetTree(GameObject& root);

  uint64_t NextOrder() { return ++order_; }

 private:
  void RegisterCallbacks(Component& c);
  void DestroyNow(std::vector<GameObject*>& roots, std::vector<Component*>& components);
  void CollectTree(GameObject& root, std::vector<GameObject*>& out);

  std::vector<GameObject*> sceneObjects_;
  std::vector<Component*> startQueue_;
  std::vector<GameObject*> destroyObjects_;
  std::vector<Component*> destroyComponents_;
  uint64_t order_ = 0;
};

}  // namespace detail
}  // namespace mb
