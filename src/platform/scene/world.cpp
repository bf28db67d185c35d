/*
 * Takes components from creation to deletion and owns the scene's objects. CommitToScene turns a
 * built asset tree into scene objects, WakeTrees runs Awake and OnEnable and queues Start, and
 * RunStarts empties that queue. RefreshActive runs the same steps when the active state of a
 * subtree flips. Destroys are only marked at first; ProcessPendingDestroys carries them out later,
 * so pointers stay valid until then. Flags in each component's state record which callbacks have
 * run, and they are set before the call so that a callback re-entering this code does not run it
 * twice.
 */
#include "platform/scene/world.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/scene/scene_services.h"

namespace mb::detail {

World& World::Get() {
  static World world;
  return world;
}

namespace {

bool IsLive(const Component& c) {
  return c.enabled() && c.gameObject().activeInHierarchy() && !c.state().destroyed;
}

}  // namespace

void World::CollectTree(GameObject& root, std::vector<GameObject*>& out) {
  out.push_back(&root);
  for (Transform* c : root.transform().children()) CollectTree(c->gameObject(), out);
}

void World::RegisterCallbacks(Component& c) {
  // The type's bit mask decides the lists: a type with the update and GUI bits lands in two of
  // them. DestroyNow takes the component out again.
  uint32_t cb = c.typeInfo().callbacks;
  if (cb & kCbUpdate) update.push_back(&c);
  if (cb & kCbFixedUpdate) fixedUpdate.push_back(&c);
  if (cb & kCbLateUpdate) lateUpdate.push_back(&c);
  if (cb & kCbAnimatorIK) animatorIK.push_back(&c);
  if (cb & kCbGUI) gui.push_back(&c);
}

void World::CommitToScene(GameObject& root) {
  std::vector<GameObject*> tree;
  CollectTree(root, tree);
  for (GameObject* o : tree) {
    // The asset flag marks what is not yet in the scene, so committing a tree twice registers
    // nothing twice. Orders are given parent first, which keeps sceneObjects_ sorted by creation.
    if (!o->isAsset()) continue;
    GameObject::Internal::SetAsset(*o, false);
    GameObject::Internal::Order(*o) = NextOrder();
    sceneObjects_.push_back(o);
    for (auto& c : GameObject::Internal::Components(*o)) RegisterCallbacks(*c);
  }
}

void World::WakeTrees(const std::vector<GameObject*>& roots) {
  // Everything is gathered before the first Awake, because an Awake may add or move objects in the
  // tree being walked.
  std::vector<GameObject*> tree;
  for (GameObject* r : roots) CollectTree(*r, tree);
  std::vector<Component*> toWake;
  for (GameObject* o : tree) {
    if (o->isAsset() || !o->activeInHierarchy()) continue;
    for (auto& c : GameObject::Internal::Components(*o)) {
      if (!c->state().awoken && !c->state().destroyed) toWake.push_back(c.get());
    }
  }
  // Engine parts first, so that game code finds them fully built; otherwise creation order.
  std::stable_sort(toWake.begin(), toWake.end(), [](Component* a, Component* b) {
    return a->typeInfo().awakeOrder < b->typeInfo().awakeOrder;
  });
  for (Component* c : toWake) WakeComponent(*c);
}

void World::WakeComponent(Component& c) {
  GameObject& go = c.gameObject();
  // Checked again here since an earlier Awake in the same batch may have deactivated the object or
  // already woken this component.
  if (c.state().awoken || c.state().destroyed || go.isAsset() || !go.activeInHierarchy()) return;
  c.state().awoken = true;
  c.Awake();
  // Awake may have deactivated the object or disabled the component.
  if (IsLive(c) && !c.state().enabledCalled) {
    c.state().enabledCalled = true;
    c.OnEnable();
  }
  QueueStart(c);
}

void World::QueueStart(Component& c) {
  // Callers may queue freely: the flags stop a second entry. A component that is not live is left
  // out until RefreshActive or another caller queues it again.
  if (c.state().started || c.state().inStartQueue || !IsLive(c) || !c.state().awoken) return;
  c.state().inStartQueue = true;
  startQueue_.push_back(&c);
}

void World::RunStarts() {
  // Components made during a Start get theirs in the same pass: they are new at this point.
  while (!startQueue_.empty()) {
    // The queue is swapped out because Start may push to it, which could invalidate an iteration
    // over it.
    std::vector<Component*> batch;
    batch.swap(startQueue_);
    for (Component* c : batch) {
      // Cleared before the live check, otherwise a component skipped now could not be queued
      // again.
      c->state().inStartQueue = false;
      if (c->state().started || !IsLive(*c)) continue;  // re-queued when it becomes live
      c->state().started = true;
      c->RefreshRunnable();
      c->Start();
    }
  }
}

void World::RefreshActive(GameObject& root, bool parentActive) {
  // Pass 1: new flags, collecting the objects whose state flips.
  std::vector<GameObject*> activated, deactivated;
  // An explicit stack with a matching stack of parent flags. Children are pushed in reverse so
  // that they are visited in sibling order.
  std::vector<GameObject*> stack{&root};
  std::vector<bool> parentFlags{parentActive};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    bool pa = parentFlags.back();
    stack.pop_back();
    parentFlags.pop_back();
    // An object's own flag stays as it is; only the combined state changes. Under an inactive
    // parent an object with activeSelf true still ends up inactive.
    bool now = pa && o->activeSelf();
    bool before = o->activeInHierarchy();
    GameObject::Internal::SetActiveFlags(*o, o->activeSelf(), now);
    if (now != before) (now ? activated : deactivated).push_back(o);
    const auto& kids = o->transform().children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
      stack.push_back(&(*it)->gameObject());
      parentFlags.push_back(now);
    }
  }
  // Assets get the new flags but no callbacks, because they are not part of the running scene.
  if (root.isAsset()) return;
  // Runnable is refreshed for all changed objects before any callback, so that a callback sees the
  // whole subtree in its new state.
  for (GameObject* o : deactivated) {
    for (auto& c : GameObject::Internal::Components(*o)) c->RefreshRunnable();
  }
  for (GameObject* o : activated) {
    for (auto& c : GameObject::Internal::Components(*o)) c->RefreshRunnable();
  }
  for (GameObject* o : deactivated) {
    for (auto& c : GameObject::Internal::Components(*o)) {
      if (c->state().enabledCalled) {
        c->state().enabledCalled = false;
        c->OnDisable();
      }
      // Routines stop on deactivation even for components whose OnEnable has not run.
      InstalledScheduler().StopAll(*c);
    }
  }
  if (!activated.empty()) {
    std::vector<Component*> toWake;
    for (GameObject* o : activated) {
      for (auto& c : GameObject::Internal::Components(*o)) {
        if (!c->state().awoken) toWake.push_back(c.get());
      }
    }
    std::stable_sort(toWake.begin(), toWake.end(), [](Component* a, Component* b) {
      return a->typeInfo().awakeOrder < b->typeInfo().awakeOrder;
    });
    for (Component* c : toWake) WakeComponent(*c);
    // Covers components that woke in an earlier activation and now only need OnEnable. Those woken
    // just above have enabledCalled set and are passed over. The active check is repeated because
    // an Awake may have switched the object off again.
    for (GameObject* o : activated) {
      if (!o->activeInHierarchy()) continue;
      for (auto& c : GameObject::Internal::Components(*o)) {
        if (c->state().awoken && IsLive(*c) && !c->state().enabledCalled) {
          c->state().enabledCalled = true;
          c->OnEnable();
        }
        QueueStart(*c);
      }
    }
  }
}

void World::MarkForDestroy(GameObject& o) {
  bool& pending = GameObject::Internal::PendingDestroy(o);
  // An object is queued once however often it is destroyed, and not at all when it is already
  // being torn down.
  if (pending || GameObject::Internal::Destroyed(o)) return;
  pending = true;
  destroyObjects_.push_back(&o);
}

void World::MarkForDestroy(Component& c) {
  if (c.state().pendingDestroy || c.state().destroyed) return;
  c.state().pendingDestroy = true;
  destroyComponents_.push_back(&c);
}

void World::ProcessPendingDestroys() {
  // OnDestroy may destroy more: loop until nothing is left.
  while (!destroyObjects_.empty() || !destroyComponents_.empty()) {
    // The queues are swapped into locals because OnDisable and OnDestroy may add to them while
    // DestroyNow walks these lists.
    std::vector<GameObject*> roots;
    std::vector<Component*> comps;
    roots.swap(destroyObjects_);
    comps.swap(destroyComponents_);
    DestroyNow(roots, comps);
  }
}

void World::DestroyNow(std::vector<GameObject*>& roots, std::vector<Component*>& components) {
  // 1. Callbacks, while every object is still whole.
  std::vector<GameObject*> dying;
  for (GameObject* r : roots) {
    // If a parent and its child are both queued, whichever comes first claims the child by setting
    // its flag. Each object thus enters dying once and is deleted once.
    if (GameObject::Internal::Destroyed(*r)) continue;
    std::vector<GameObject*> tree;
    CollectTree(*r, tree);
    for (GameObject* o : tree) {
      if (GameObject::Internal::Destroyed(*o)) continue;
      GameObject::Internal::Destroyed(*o) = true;
      dying.push_back(o);
    }
  }
  std::vector<Component*> dyingComponents;
  for (GameObject* o : dying) {
    for (auto& c : GameObject::Internal::Components(*o)) dyingComponents.push_back(c.get());
  }
  for (Component* c : components) {
    // Components of dying objects were gathered above; only those on surviving objects are added
    // here.
    if (!GameObject::Internal::Destroyed(c->gameObject())) dyingComponents.push_back(c);
  }
  for (Component* c : dyingComponents) {
    if (c->state().destroyed) continue;
    // Set before the callbacks, so the component no longer counts as live and cannot be enabled or
    // queued for Start by them. OnDisable comes before OnDestroy, and OnDestroy is left out if
    // Awake has not run.
    c->state().destroyed = true;
    c->state().runnable = false;
    if (c->state().enabledCalled) {
      c->state().enabledCalled = false;
      c->OnDisable();
    }
    if (c->state().awoken) c->OnDestroy();
    InstalledScheduler().StopAll(*c);
  }

  // 2. Unlink from callback lists and the scene.
  auto gone = [](Component* c) { return c->state().destroyed; };
  // The lists hold raw pointers, so they must be cleared of dead components before anything is
  // freed.
  for (auto* list : {&update, &fixedUpdate, &lateUpdate, &animatorIK, &gui}) {
    list->erase(std::remove_if(list->begin(), list->end(), gone), list->end());
  }
  startQueue_.erase(std::remove_if(startQueue_.begin(), startQueue_.end(), gone),
                    startQueue_.end());
  sceneObjects_.erase(
      std::remove_if(sceneObjects_.begin(), sceneObjects_.end(),
                     [](GameObject* o) { return GameObject::Internal::Destroyed(*o); }),
      sceneObjects_.end());

  // 3. Free: lone components, then whole objects (roots detached from surviving parents).
  for (Component* c : components) {
    GameObject& go = c->gameObject();
    if (GameObject::Internal::Destroyed(go)) continue;
    auto& list = GameObject::Internal::Components(go);
    list.erase(std::remove_if(list.begin(), list.end(),
                              [c](const std::unique_ptr<Component>& p) { return p.get() == c; }),
               list.end());
  }
  for (GameObject* o : dying) {
    Transform* parent = o->transform().parent();
    // Only the top of a dying tree has a surviving parent. Links between dying objects can stay,
    // since both ends go.
    if (parent && !GameObject::Internal::Destroyed(parent->gameObject())) {
      o->transform().RemoveFromParent();
    }
  }
  // Destroys still queued for what is freed here (queued before a scene teardown, or by an
  // OnDestroy above) would otherwise be processed after the free.
  destroyObjects_.erase(
      std::remove_if(destroyObjects_.begin(), destroyObjects_.end(),
                     [](GameObject* o) { return GameObject::Internal::Destroyed(*o); }),
      destroyObjects_.end());
  destroyComponents_.erase(std::remove_if(destroyComponents_.begin(), destroyComponents_.end(),
                                          [](Component* c) {
                                            return c->state().destroyed ||
                                                   GameObject::Internal::Destroyed(c->gameObject());
                                          }),
                           destroyComponents_.end());
  // Comes last because the clean-up of lists and queues above still reads flags from these
  // objects.
  for (GameObject* o : dying) delete o;
}

void World::DestroySceneObjects(bool includePersistent) {
  std::vector<GameObject*> roots;
  for (GameObject* o : sceneObjects_) {
    // Only roots are tested, so a persistent object below a root that goes is destroyed with it.
    // They are collected first because DestroyNow edits sceneObjects_.
    if (o->transform().parent()) continue;
    if (!includePersistent && o->isPersistent()) continue;
    roots.push_back(o);
  }
  std::vector<Component*> none;
  DestroyNow(roots, none);
  // Handles what the callbacks above queued on objects that survived.
  ProcessPendingDestroys();
}

void World::DeleteAssetTree(GameObject& root) {
  std::vector<GameObject*> tree;
  CollectTree(root, tree);
  for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
    GameObject::Internal::Destroyed(**it) = true;
    for (auto& c : GameObject::Internal::Components(**it)) c->state().destroyed = true;
  }
  // The tree may hang below an asset that stays, which must not keep a pointer to it.
  root.transform().RemoveFromParent();
  for (GameObject* o : tree) delete o;
}

}  // namespace mb::detail
