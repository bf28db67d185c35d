#include "platform/scene/scene_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/scene/layers.h"
#include "platform/scene/scene_services.h"
#include "platform/scene/world.h"

namespace mb {
namespace {

// The top-level member of a generated scene or template that names the script that wrote it
// (tools/..., rebuilt by scripts/regen); the loader only checks it is text.
constexpr const char* kGeneratedBy = "generatedBy";

const std::set<std::string>& ObjectKeys() {
  static const std::set<std::string> keys{"name",     "tag",      "layer", "active",
                                          "position", "rotation", "scale", "components",
                                          "children", "template"};
  return keys;
}

std::string KeyList(const std::set<std::string>& keys) {
  std::string out;
  for (const auto& k : keys) out += (out.empty() ? "" : ", ") + k;
  return out;
}

// One scene load's expansion: the file and every template it pulls in, however deep, share one
// nesting depth and one object budget. A chain of thousands of one-line templates would
// otherwise overflow the stack (the limit was per file), and a few files that each include the
// next ten times would make millions of objects.
struct Expansion {
  int depth = 0;         // levels of Build on the stack, over every file of the load
  size_t objects = 0;    // objects made so far
  std::string exceeded;  // the error of the file that went past a limit, passed up unchanged
};

// Far more than any game scene needs, far less than the stack allows.
constexpr int kMaxDepth = 256;
// The shipped levels make a few thousand objects per load; a scene of 30,000 coins still loads.
constexpr size_t kMaxObjects = 100000;

// The expansion in progress (main thread only: scene files are built there), or null between
// loads. Installed by the outermost builder.
Expansion*& CurrentExpansion() {
  static Expansion* current = nullptr;
  return current;
}

// Objects in a tree and its height (1 for a lone object). Trees walked here were built within
// the depth limit, so the recursion is bounded.
size_t TreeSize(const GameObject& o, int& height) {
  size_t n = 1;
  int below = 0;
  for (const Transform* t : o.transform().children()) {
    int h = 0;
    n += TreeSize(t->gameObject(), h);
    below = std::max(below, h);
  }
  height = below + 1;
  return n;
}

std::string Number(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", double(v));
  return buf;
}

// Transform values that load, per axis: finite, and within bounds no course comes near (a
// rotation of 1e30 degrees is noise, a scale of 0 collapses an object and its colliders).
constexpr float kMaxPosition = 100000.0f;  // units
constexpr float kMaxScale = 1000.0f;
constexpr float kMaxRotation = 36000.0f;  // degrees, a hundred turns

class Builder final : public ReadContext {
 public:
  Builder(std::string label, bool isTemplate) : label_(std::move(label)), template_(isTemplate) {
    if (!CurrentExpansion()) {
      CurrentExpansion() = &own_;
      owner_ = true;
    }
  }
  ~Builder() override {
    if (owner_) CurrentExpansion() = nullptr;
  }
  Builder(const Builder&) = delete;
  Builder& operator=(const Builder&) = delete;

  GameObject* ResolvePath(const std::string& path) override {
    if (template_) {
      if (roots_.empty()) return nullptr;
      Transform* t = roots_[0]->transform().Find(path);
      return t ? &t->gameObject() : nullptr;
    }
    size_t slash = path.find('/');
    std::string first = path.substr(0, slash);
    for (GameObject* r : roots_) {
      if (r->name() != first) continue;
      if (slash == std::string::npos) return r;
      Transform* t = r->transform().Find(path.substr(slash + 1));
      if (t) return &t->gameObject();
    }
    return nullptr;
  }

  GameObject* ResolveTemplate(const std::string& path) override {
    std::string error;
    GameObject* t = detail::InstalledTemplateResolver().LoadTemplate(path, error);
    if (!t) {
      // A limit passed deep down is reported as the file that passed it said it, not wrapped
      // once per level of the chain.
      if (!Expanding().exceeded.empty()) passedUp_ = Expanding().exceeded;
      Fail("a loadable template '" + path + "' (" + error + ")");
    }
    return t;
  }

  // Pass 1: objects and components. `existing` is a template's object being overridden.
  GameObject* Build(const Json& j, GameObject* parent, GameObject* existing) {
    // Building recurses once per level of "children": a hostile file must not reach the end
    // of the stack.
    Expansion& x = Expanding();
    if (x.depth >= kMaxDepth) {
      Exceeded("at most " + std::to_string(kMaxDepth) +
               " levels of nested children and templates in one scene load");
      return nullptr;
    }
    struct Deeper {
      int& depth;
      explicit Deeper(int& d) : depth(++d) {}
      ~Deeper() { --depth; }
    } deeper(x.depth);
    if (!j.is_object()) {
      Fail("an object");
      return nullptr;
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (!ObjectKeys().count(it.key())) {
        ReadContext::Scope s(*this, it.key());
        Fail("a known object key (one of: " + KeyList(ObjectKeys()) + ")");
        return nullptr;
      }
    }
    GameObject* o = existing;
    if (j.contains("template")) {
      ReadContext::Scope s(*this, "template");
      if (!j["template"].is_string()) {
        Fail("a template path");
        return nullptr;
      }
      GameObject* base = ResolveTemplate(j["template"].get<std::string>());
      if (!base) return nullptr;
      if (o) {
        Fail("no template on an object that overrides a template's part");
        return nullptr;
      }
      // A cached template is copied, not built again: its objects and its height count here.
      int height = 0;
      const size_t size = TreeSize(*base, height);
      if (x.depth + height - 1 > kMaxDepth) {
        Exceeded("at most " + std::to_string(kMaxDepth) +
                 " levels of nested children and templates in one scene load");
        return nullptr;
      }
      if (!Spend(size)) return nullptr;
      o = detail::CloneAsAsset(*base);
    }
    if (!o) {
      if (!Spend(1)) return nullptr;
      o = GameObject::Internal::New("GameObject", /*asset=*/true);
    }
    if (parent && o->transform().parent() != &parent->transform()) {
      o->transform().SetParent(&parent->transform(), false);
    }
    if (!parent && !existing) roots_.push_back(o);

    if (j.contains("name")) {
      ReadContext::Scope s(*this, "name");
      std::string name;
      FieldCodec<std::string>::Read(j["name"], name, *this);
      o->setName(name);
    }
    if (j.contains("tag")) {
      ReadContext::Scope s(*this, "tag");
      std::string tag;
      FieldCodec<std::string>::Read(j["tag"], tag, *this);
      o->setTag(tag);
    }
    if (j.contains("layer")) ReadLayer(j["layer"], *o);
    if (j.contains("active")) {
      ReadContext::Scope s(*this, "active");
      bool active = true;
      FieldCodec<bool>::Read(j["active"], active, *this);
      o->SetActive(active);
    }
    Vector3 v;
    if (ReadAxes(j, "position", v, kMaxPosition, false, "units")) {
      o->transform().setLocalPosition(v);
    }
    if (ReadAxes(j, "rotation", v, kMaxRotation, false, "degrees")) {
      o->transform().setLocalRotation(math::Euler(v.x, v.y, v.z));
    }
    if (ReadAxes(j, "scale", v, kMaxScale, true, "")) o->transform().setLocalScale(v);
    if (failed()) return nullptr;

    if (j.contains("components")) {
      ReadContext::Scope s(*this, "components");
      const Json& list = j["components"];
      if (!list.is_array()) {
        Fail("an array of components");
        return nullptr;
      }
      std::set<const Component*> matched;
      for (size_t i = 0; i < list.size(); ++i) {
        ReadContext::Scope si(*this, i);
        if (!BuildComponent(list[i], *o, matched)) return nullptr;
      }
    }
    if (j.contains("children")) {
      ReadContext::Scope s(*this, "children");
      const Json& list = j["children"];
      if (!list.is_array()) {
        Fail("an array of objects");
        return nullptr;
      }
      std::set<const GameObject*> matched;
      std::vector<Transform*> templateChildren = o->transform().children();
      for (size_t i = 0; i < list.size(); ++i) {
        ReadContext::Scope si(*this, i);
        GameObject* over = nullptr;
        if (list[i].is_object() && list[i].contains("name") && list[i]["name"].is_string() &&
            !list[i].contains("template")) {
          std::string name = list[i]["name"].get<std::string>();
          for (Transform* t : templateChildren) {
            GameObject* c = &t->gameObject();
            if (c->name() == name && !matched.count(c)) {
              over = c;
              break;
            }
          }
        }
        if (over) matched.insert(over);
        if (!Build(list[i], o, over)) return nullptr;
      }
    }
    return o;
  }

  // Pass 2: fields, once every object of the file exists.
  bool ReadFields() {
    for (Pending& p : pending_) {
      RestorePointer(p.pointer);
      const TypeInfo& type = p.component->typeInfo();
      for (auto it = p.json->begin(); it != p.json->end(); ++it) {
        if (it.key() == "type" || it.key() == "enabled") continue;
        ReadContext::Scope s(*this, it.key());
        const FieldInfo* f = type.FindField(it.key());
        if (!f) {
          std::string names;
          for (const FieldInfo& fi : type.fields) names += (names.empty() ? "" : ", ") + fi.name;
          Fail("a field of " + type.name + " (one of: " + (names.empty() ? "none" : names) +
               "), got '" + it.key() + "'");
          return false;
        }
        f->read(it.value(), static_cast<Component*>(p.component), *this);
        if (failed()) return false;
      }
    }
    return true;
  }

  std::string Error() const { return passedUp_.empty() ? label_ + ": " + error() : passedUp_; }
  std::vector<GameObject*>& roots() { return roots_; }

 private:
  struct Pending {
    Component* component;
    const Json* json;
    std::string pointer;
  };

  Expansion& Expanding() { return *CurrentExpansion(); }

  // A limit of the whole load passed in this file: the error names this file.
  void Exceeded(const std::string& expected) {
    Fail(expected);
    Expansion& x = Expanding();
    if (x.exceeded.empty()) x.exceeded = label_ + ": " + error();
  }

  // Counts `n` more objects against the load's budget.
  bool Spend(size_t n) {
    Expansion& x = Expanding();
    if (x.objects + n > kMaxObjects) {
      Exceeded("at most " + std::to_string(kMaxObjects) +
               " objects made by one scene load (with its templates)");
      return false;
    }
    x.objects += n;
    return true;
  }

  // Reads "position", "rotation" or "scale" (an array of three numbers) when present: each
  // axis finite and within ±`bound` (and not 0 for a scale). False when absent or refused.
  bool ReadAxes(const Json& j, const char* key, Vector3& out, float bound, bool nonZero,
                const char* unit) {
    if (!j.contains(key)) return false;
    ReadContext::Scope s(*this, key);
    float v[3];
    if (!detail::ReadFloats<3>(j[key], v, *this, "an array of 3 numbers")) return false;
    for (int i = 0; i < 3; ++i) {
      if (std::fabs(v[i]) > bound || (nonZero && v[i] == 0.0f)) {
        ReadContext::Scope si(*this, size_t(i));
        std::string range = "within -" + Number(bound) + " ... " + Number(bound);
        if (*unit) range += std::string(" ") + unit;
        Fail(std::string(nonZero ? "a scale other than 0 " : "a value ") + range + ", got " +
             Number(v[i]));
        return false;
      }
    }
    out = Vector3(v[0], v[1], v[2]);
    return true;
  }

  // Pending reads happen after pass 1 unwound its scopes: go back to the component's pointer.
  void RestorePointer(const std::string& pointer) { SetPointer(pointer); }

  void ReadLayer(const Json& v, GameObject& o) {
    ReadContext::Scope s(*this, "layer");
    if (v.is_string()) {
      int l = Layers::NameToLayer(v.get<std::string>());
      if (l < 0) return Fail("a layer name, got '" + v.get<std::string>() + "'");
      o.setLayer(l);
    } else if (v.is_number_integer() && v.get<int>() >= 0 && v.get<int>() < Layers::kCount) {
      o.setLayer(v.get<int>());
    } else {
      Fail("a layer name or a number 0 ... 31");
    }
  }

  bool BuildComponent(const Json& c, GameObject& o, std::set<const Component*>& matched) {
    if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
      Fail("a component object with a \"type\"");
      return false;
    }
    std::string typeName = c["type"].get<std::string>();
    const TypeInfo* type = TypeRegistry::Get().Find(typeName);
    if (!type) {
      ReadContext::Scope s(*this, "type");
      Fail("a known component type, got '" + typeName + "'");
      return false;
    }
    Component* target = nullptr;
    for (const auto& existing : o.components()) {
      if (&existing->typeInfo() == type && !matched.count(existing.get())) {
        target = existing.get();
        break;
      }
    }
    if (!target) target = o.AddComponent(*type);
    matched.insert(target);
    if (c.contains("enabled")) {
      ReadContext::Scope s(*this, "enabled");
      bool on = true;
      FieldCodec<bool>::Read(c["enabled"], on, *this);
      target->setEnabled(on);
      if (failed()) return false;
    }
    pending_.push_back({target, &c, pointer()});
    return true;
  }

  std::string label_;
  bool template_;
  Expansion own_;         // used when this builder starts the load
  bool owner_ = false;    // this builder installed own_
  std::string passedUp_;  // a nested file's limit error, reported as it stands
  std::vector<GameObject*> roots_;
  std::vector<Pending> pending_;
};

}  // namespace

bool SceneFile::Parse(const std::string& text, const std::string& label, Json& out,
                      std::string& error) {
  try {
    out = Json::parse(text);
  } catch (const Json::parse_error& e) {
    error =
        label + ": not valid JSON at byte " + std::to_string(e.byte) + ": " + Log::Escape(e.what());
    return false;
  } catch (const Json::exception& e) {
    // A number past the double range ("1e400") is an out_of_range, not a parse_error.
    error = label + ": not valid JSON: " + Log::Escape(e.what());
    return false;
  }
  return true;
}

bool SceneFile::BuildScene(const Json& doc, const std::string& label,
                           std::vector<GameObject*>& roots, std::string& error) {
  Builder b(label, /*isTemplate=*/false);
  bool ok = true;
  if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array()) {
    b.Fail("a scene object {\"objects\": [...]}");
    ok = false;
  }
  if (ok) {
    for (auto it = doc.begin(); it != doc.end(); ++it) {
      if (it.key() == kGeneratedBy && it.value().is_string()) continue;
      if (it.key() != "objects" && it.key() != "name") {
        ReadContext::Scope s(b, it.key());
        b.Fail(it.key() == kGeneratedBy
                   ? "the generating script's path as a string"
                   : "only \"name\", \"objects\" and \"generatedBy\" at the top of a scene");
        ok = false;
        break;
      }
    }
  }
  if (ok) {
    ReadContext::Scope s(b, "objects");
    const Json& objects = doc["objects"];
    for (size_t i = 0; i < objects.size() && ok; ++i) {
      ReadContext::Scope si(b, i);
      ok = b.Build(objects[i], nullptr, nullptr) != nullptr;
    }
  }
  ok = ok && b.ReadFields();
  if (!ok || b.failed()) {
    error = b.Error();
    Discard(b.roots());
    return false;
  }
  roots = b.roots();
  return true;
}

GameObject* SceneFile::BuildTemplate(const Json& doc, const std::string& label,
                                     std::string& error) {
  Builder b(label, /*isTemplate=*/true);
  // A generated template names its script at its root; the object itself is the rest.
  if (doc.is_object() && doc.contains(kGeneratedBy)) {
    if (!doc[kGeneratedBy].is_string()) {
      ReadContext::Scope s(b, kGeneratedBy);
      b.Fail("the generating script's path as a string");
      error = b.Error();
      return nullptr;
    }
    Json object = doc;
    object.erase(kGeneratedBy);
    return BuildTemplate(object, label, error);
  }
  GameObject* root = b.Build(doc, nullptr, nullptr);
  bool ok = root && b.ReadFields() && !b.failed();
  if (!ok) {
    error = b.Error();
    Discard(b.roots());
    return nullptr;
  }
  return root;
}

void SceneFile::Commit(const std::vector<GameObject*>& roots) {
  auto& w = detail::World::Get();
  for (GameObject* r : roots) {
    w.RefreshActive(*r, true);
    w.CommitToScene(*r);
  }
  // Awake after the whole file is in the scene, so that lookups in Awake see every object.
  w.WakeTrees(roots);
}

void SceneFile::Discard(const std::vector<GameObject*>& roots) {
  for (GameObject* r : roots) detail::World::Get().DeleteAssetTree(*r);
}

bool SceneFile::LoadIntoSceneFromText(const std::string& text, const std::string& label,
                                      std::string& error) {
  Json doc;
  if (!Parse(text, label, doc, error)) return false;
  std::vector<GameObject*> roots;
  if (!BuildScene(doc, label, roots, error)) return false;
  Commit(roots);
  return true;
}

bool SceneFile::LoadIntoScene(const std::string& path, std::string& error) {
  std::string why;
  auto text = Paths::ReadText(path, &why);
  if (!text) {
    error = path + ": cannot be read (" + why + ")";
    return false;
  }
  return LoadIntoSceneFromText(*text, path, error);
}

}  // namespace mb
