// GameObject: a named, tagged, layered node of the scene with a Transform and components.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/object.h"
#include "platform/scene/transform.h"

namespace mb {

class Component;
struct TypeInfo;

class GameObject final : public Object {
 public:
  // A new, active object in the current scene (in the scene being loaded while a load runs).
  static GameObject* Create(std::string name = "GameObject");
  ~GameObject() override;

  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string t) { tag_ = std::move(t); }
  bool CompareTag(std::string_view t) const { return tag_ == t; }
  int layer() const { return layer_; }
  void setLayer(int l) { layer_ = l; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool on);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  // Components are usable at once; Awake runs now when the object is active in a scene.
  template <class T>
  T* AddComponent() {
    return static_cast<T*>(AddComponent(T::StaticType()));
  }
  Component* AddComponent(const TypeInfo& type);
  template <class T>
  T* GetComponent() const;
  template <class T>
  std::vector<T*> GetComponents() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;
  Component* GetComponent(std::string_view typeName) const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // True for objects of a template (asset) or being built by a loader: not part of the scene,
  // no callbacks, not found by lookups.
  bool isAsset() const { return asset_; }
  // Kept across scene loads (set on the root by DontDestroyOnLoad).
  bool isPersistent() const;

  // Lookups over the active scene objects, first in creation order. Find also accepts a path
  // "Root/Child/Grandchild" from a root object.
  static GameObject* Find(std::string_view nameOrPath);
  static GameObject* FindWithTag(std::string_view tag);
  static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);
  template <class T>
  static T* FindObjectOfType(bool includeInactive = false);
  template <class T>
  static std::vector<T*> FindObjectsOfType(bool includeInactive = false);

  // Engine bookkeeping.
  struct Internal;
  friend struct Internal;

 private:
  explicit GameObject(std::string name);
  static void ForEachComponentInScene(bool includeInactive,
                                      const std::function<bool(Component&)>& visit);
  void CollectInChildren(bool includeInactive, const std::function<bool(Component&)>& visit) const;

  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool asset_ = false;
  bool persistent_ = false;
  bool pendingDestroy_ = false;
  bool destroyed_ = false;
  uint64_t order_ = 0;  // creation order
  Transform transform_{this};
  std::vector<std::unique_ptr<Component>> components_;
};

// Deep copy of `original` (a template or a scene object) named "<name>(Clone)". References that
// pointed inside the original point at the matching parts of the copy. Awake runs at once for the
// active parts. The copy joins the current scene under `parent` (world pose given).
GameObject* Instantiate(const GameObject* original);
GameObject* Instantiate(const GameObject* original, Transform* parent);
GameObject* Instantiate(const GameObject* original, const Vector3& position,
                        const Quaternion& rotation, Transform* parent = nullptr);
// Removes the object (with its children) at the end of the frame, or after `delaySeconds` of
// game time.
void Destroy(GameObject* object, float delaySeconds = 0);
void Destroy(Component* component, float delaySeconds = 0);
// Keeps a root object (and its children) across scene loads.
void DontDestroyOnLoad(GameObject* object);

}  // namespace mb

#include "platform/scene/component.h"
#include "platform/scene/component_cast.h"

namespace mb {

template <class T>
T* GameObject::GetComponent() const {
  if constexpr (std::is_same_v<T, Transform>) {
    return const_cast<Transform*>(&transform_);
  } else {
    for (const auto& c : components_) {
      if (c->state().destroyed) continue;
      if (auto* t = ComponentCast<T>(c.get())) return t;
    }
    return nullptr;
  }
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
  std::vector<T*> out;
  for (const auto& c : components_) {
    if (c->state().destroyed) continue;
    if (auto* t = ComponentCast<T>(c.get())) out.push_back(t);
  }
  return out;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  T* found = nullptr;
  CollectInChildren(includeInactive, [&](Component& c) {
    found = ComponentCast<T>(&c);
    return found == nullptr;
  });
  return found;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  CollectInChildren(includeInactive, [&](Component& c) {
    if (auto* t = ComponentCast<T>(&c)) out.push_back(t);
    return true;
  });
  return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
  for (const Transform* t = &transform_; t; t = t->parent()) {
    if (T* c = t->gameObject().GetComponent<T>()) return c;
  }
  return nullptr;
}

template <class T>
T* GameObject::FindObjectOfType(bool includeInactive) {
  T* found = nullptr;
  ForEachComponentInScene(includeInactive, [&](Component& c) {
    found = ComponentCast<T>(&c);
    return found == nullptr;
  });
  return found;
}

template <class T>
std::vector<T*> GameObject::FindObjectsOfType(bool includeInactive) {
  std::vector<T*> out;
  ForEachComponentInScene(includeInactive, [&](Component& c) {
    if (auto* t = ComponentCast<T>(&c)) out.push_back(t);
    return true;
  });
  return out;
}

}  // namespace mb
