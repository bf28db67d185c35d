/*
 * Creates, finds, copies and destroys game objects, with World keeping the scene's lists and
 * running the wake-up. An object starts as an asset, outside the scene, and takes part once it is
 * committed. Instantiate first builds the whole copy as an asset, with CloneTree making the parts
 * and CloneAsAsset filling in their fields, and then Place commits and wakes it. That order lets
 * callbacks see a finished copy.
 */
#include "platform/scene/game_object.h"

#include "platform/core/log.h"
#include "platform/scene/scene_services.h"
#include "platform/scene/world.h"

namespace mb {

using detail::World;

GameObject::GameObject(std::string name) : name_(std::move(name)) {}
GameObject::~GameObject() = default;

GameObject* GameObject::Internal::New(std::string name, bool asset) {
  auto* o = new GameObject(std::move(name));
  // Scene objects start as assets as well; CommitToScene then brings them into the scene.
  o->asset_ = true;
  if (!asset) World::Get().CommitToScene(*o);
  return o;
}

GameObject* GameObject::Create(std::string name) { return Internal::New(std::move(name), false); }

void GameObject::SetActive(bool on) {
  if (activeSelf_ == on) return;
  activeSelf_ = on;
  Transform* p = transform_.parent();
  // A root has no parent to switch it off, so it counts as having an active one. The object's own
  // switch and its state in the hierarchy are separate: switching on a child of an inactive parent
  // does not make it active.
  bool parentActive = p ? p->gameObject().activeInHierarchy() : true;
  World::Get().RefreshActive(*this, parentActive);
}

bool GameObject::isPersistent() const {
  // Only the root's flag counts, which is also the one DontDestroyOnLoad sets.
  const Transform* t = &transform_;
  while (t->parent()) t = t->parent();
  return t->gameObject().persistent_;
}

Component* GameObject::AddComponent(const TypeInfo& type) {
  std::unique_ptr<Component> c = type.create();
  Component* raw = c.get();
  // The owner must be set before the component is woken, because its callbacks may reach for the
  // object.
  raw->AttachTo(this);
  // The object owns the component from here on. The raw pointer stays good when the vector grows,
  // since only the unique_ptr moves.
  components_.push_back(std::move(c));
  // Components of an asset join no list and are not woken, so templates never run.
  if (!asset_) {
    World& w = World::Get();
    uint32_t cb = type.callbacks;
    // A component joins just the lists its type has flagged, so the passes do not visit components
    // without that callback.
    if (cb & kCbUpdate) w.update.push_back(raw);
    if (cb & kCbFixedUpdate) w.fixedUpdate.push_back(raw);
    if (cb & kCbLateUpdate) w.lateUpdate.push_back(raw);
    if (cb & kCbAnimatorIK) w.animatorIK.push_back(raw);
    if (cb & kCbGUI) w.gui.push_back(raw);
    if (activeInHierarchy_) w.WakeComponent(*raw);
  }
  return raw;
}

Component* GameObject::GetComponent(std::string_view typeName) const {
  for (const auto& c : components_) {
    // Compares the exact type name, so asking for a base type's name does not find a derived
    // component. With duplicates, the one added first wins.
    if (!c->state().destroyed && c->typeInfo().name == typeName) return c.get();
  }
  return nullptr;
}

void GameObject::CollectInChildren(bool includeInactive,
                                   const std::function<bool(Component&)>& visit) const {
  // Depth-first, the object itself first; returns early when visit says stop.
  std::vector<const GameObject*> stack{this};
  while (!stack.empty()) {
    const GameObject* o = stack.back();
    stack.pop_back();
    // The children are not pushed either, so an inactive object hides its whole subtree.
    if (!includeInactive && !o->activeInHierarchy_) continue;
    for (const auto& c : o->components_) {
      if (c->state().destroyed) continue;
      if (!visit(*c)) return;
    }
    const auto& kids = o->transform_.children();
    // Pushed in reverse because the stack pops the last one first: children A and B go on as B, A
    // and are visited as A, B.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(&(*it)->gameObject());
  }
}

void GameObject::ForEachComponentInScene(bool includeInactive,
                                         const std::function<bool(Component&)>& visit) {
  for (GameObject* o : World::Get().sceneObjects()) {
    // Destroyed objects may still be in the scene list, so each search has to test for them.
    if (o->destroyed_ || (!includeInactive && !o->activeInHierarchy_)) continue;
    for (const auto& c : o->components_) {
      if (c->state().destroyed) continue;
      if (!visit(*c)) return;
    }
  }
}

GameObject* GameObject::Find(std::string_view nameOrPath) {
  // For "Arm/Hand" the slash is at 3, first is "Arm" and the rest is "Hand". Without a slash the
  // name may match an object at any depth, while a path has to start at a root.
  size_t slash = nameOrPath.find('/');
  std::string_view first = nameOrPath.substr(0, slash);
  for (GameObject* o : World::Get().sceneObjects()) {
    if (!o->activeInHierarchy_ || o->destroyed_) continue;
    if (slash == std::string_view::npos) {
      if (o->name_ == nameOrPath) return o;
    } else if (!o->transform_.parent() && o->name_ == first) {
      // A miss here does not end the search, so a second root of the same name is tried as well.
      Transform* t = o->transform_.Find(nameOrPath.substr(slash + 1));
      if (t && t->gameObject().activeInHierarchy_) return &t->gameObject();
    }
  }
  return nullptr;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
  for (GameObject* o : World::Get().sceneObjects()) {
    if (o->activeInHierarchy_ && !o->destroyed_ && o->tag_ == tag) return o;
  }
  return nullptr;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
  std::vector<GameObject*> out;
  for (GameObject* o : World::Get().sceneObjects()) {
    if (o->activeInHierarchy_ && !o->destroyed_ && o->tag_ == tag) out.push_back(o);
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Instantiate

namespace {

class RemapVisitor final : public RefVisitor {
 public:
  explicit RemapVisitor(const std::unordered_map<const Object*, Object*>& map) : map_(map) {}
  void Visit(RefBase& ref) override {
    // References to things outside the copied tree are not in the map and keep their target, so
    // the copy shares them with the original.
    auto it = map_.find(ref.object());
    if (it != map_.end()) ref.Reset(it->second);
  }

 private:
  // Held by reference, so the map must outlive the visitor.
  const std::unordered_map<const Object*, Object*>& map_;
};

GameObject* CloneTree(const GameObject& src, std::unordered_map<const Object*, Object*>& map,
                      std::vector<std::pair<const Component*, Component*>>& pairs) {
  // Made as an asset so that the AddComponent and setEnabled calls below run no callbacks on a
  // half-built copy.
  GameObject* copy = GameObject::Internal::New(src.name(), /*asset=*/true);
  copy->setTag(src.tag());
  copy->setLayer(src.layer());
  // Both flags start from the object's own switch; Place works out the real hierarchy state once
  // the parent is known.
  GameObject::Internal::SetActiveFlags(*copy, src.activeSelf(), src.activeSelf());
  Transform& t = copy->transform();
  t.setLocalPosition(src.transform().localPosition());
  t.setLocalRotation(src.transform().localRotation());
  t.setLocalScale(src.transform().localScale());
  // The object, its transform and each component get their own entries, as a reference may point
  // at any of them.
  map[&src] = copy;
  map[&src.transform()] = &t;
  for (const auto& c : src.components()) {
    if (c->state().destroyed) continue;
    Component* cc = copy->AddComponent(c->typeInfo());
    cc->setEnabled(c->enabled());
    map[c.get()] = cc;
    pairs.emplace_back(c.get(), cc);
  }
  for (Transform* child : src.transform().children()) {
    GameObject* cc = CloneTree(child->gameObject(), map, pairs);
    // False keeps the local pose, which the recursive call has already copied.
    cc->transform().SetParent(&t, false);
  }
  return copy;
}

}  // namespace

namespace detail {
GameObject* CloneAsAsset(const GameObject& original) {
  std::unordered_map<const Object*, Object*> map;
  std::vector<std::pair<const Component*, Component*>> pairs;
  GameObject* copy = CloneTree(original, map, pairs);
  // Fields are copied once every part exists, so that remapping finds each target.
  RemapVisitor remap(map);
  for (auto& [from, to] : pairs) {
    for (const FieldInfo& f : from->typeInfo().fields) {
      // The plain copy leaves references pointing into the original, so remapping has to follow
      // it. A field that held the original's child then holds the copy's child.
      f.copy(static_cast<const Component*>(from), static_cast<Component*>(to));
      if (f.visitRefs) f.visitRefs(static_cast<Component*>(to), remap);
    }
  }
  return copy;
}
}  // namespace detail

namespace {

// The copy of a tree with every field copied and handles into the original remapped; still an
// asset (no callbacks) until Place() commits it.
GameObject* CloneWithFields(const GameObject& original) {
  GameObject* copy = detail::CloneAsAsset(original);
  // Only the root's name gets the suffix; children keep theirs, so path lookups below the root
  // still work.
  copy->setName(original.name() + "(Clone)");
  return copy;
}

GameObject* Place(GameObject* copy, Transform* parent) {
  World& w = World::Get();
  bool parentActive = parent ? parent->gameObject().activeInHierarchy() : true;
  w.RefreshActive(*copy, parentActive);                       // flags only while it is an asset
  // A copy placed under a template stays an asset itself, so it is neither committed nor woken.
  if (parent && parent->gameObject().isAsset()) return copy;  // building a template
  w.CommitToScene(*copy);
  // AddComponent skipped the waking while the copy was an asset, so it happens here, with fields
  // and parent already in place.
  w.WakeTree(*copy);
  return copy;
}

}  // namespace

GameObject* Instantiate(const GameObject* original, Transform* parent) {
  if (!original) {
    Log::Error("Instantiate: the object to copy is missing");
    return nullptr;
  }
  GameObject* copy = CloneWithFields(*original);
  if (parent) copy->transform().SetParent(parent, false);  // the original's local pose
  return Place(copy, parent);
}

GameObject* Instantiate(const GameObject* original) { return Instantiate(original, nullptr); }

GameObject* Instantiate(const GameObject* original, const Vector3& position,
                        const Quaternion& rotation, Transform* parent) {
  if (!original) {
    Log::Error("Instantiate: the object to copy is missing");
    return nullptr;
  }
  GameObject* copy = CloneWithFields(*original);
  if (parent) copy->transform().SetParent(parent, false);
  // Set after parenting, which would otherwise act on the pose, and before Place, so that the
  // first callbacks see the final position.
  copy->transform().SetPositionAndRotation(position, rotation);
  return Place(copy, parent);
}

void Destroy(GameObject* object, float delaySeconds) {
  if (!object) return;
  if (object->isAsset()) {
    Log::Error("Destroy: '" + object->name() + "' is a template, not a scene object");
    return;
  }
  // A delay of zero or less goes straight to the mark below; only a positive one is handed to the
  // scheduler.
  if (delaySeconds > 0) {
    detail::InstalledScheduler().DestroyLater(object, delaySeconds);
    return;
  }
  World::Get().MarkForDestroy(*object);
}

void Destroy(Component* component, float delaySeconds) {
  if (!component) return;
  if (delaySeconds > 0) {
    detail::InstalledScheduler().DestroyLater(component, delaySeconds);
    return;
  }
  World::Get().MarkForDestroy(*component);
}

void DontDestroyOnLoad(GameObject* object) {
  if (!object) return;
  Transform& root = object->transform().root();
  if (&root != &object->transform()) {
    // Only warns and carries on: called on "Hand" under "Arm", it marks "Arm", and everything
    // below that root is kept with it.
    Log::Warn("DontDestroyOnLoad: '" + object->name() + "' is not a root; its root is kept");
  }
  GameObject::Internal::SetPersistent(root.gameObject(), true);
}

}  // namespace mb
