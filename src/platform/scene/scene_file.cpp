/*
 * Builds trees of game objects from JSON text, either to enter the running scene or to serve as a
 * template. A Builder works in two passes: Build creates objects and components and queues the
 * JSON of each component, then ReadFields fills in the fields, when references can reach every
 * object of the file. Build calls itself for children and lays overrides over a cloned template. A
 * fault in either pass rejects the whole file, and the roots made so far go to Discard. For a
 * scene the order is Parse, BuildScene, Commit, and the parsed document must stay unchanged until
 * BuildScene returns.
 */
#include "platform/scene/scene_file.h"

#include <set>

#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/scene/layers.h"
#include "platform/scene/scene_services.h"
#include "platform/scene/world.h"

namespace mb {
namespace {

// "generatedBy" names the script that wrote a generated file (tools/course, tools/screens): the
// file is rebuilt from it, not edited by hand. The game ignores it.
const std::set<std::string>& ObjectKeys() {
  static const std::set<std::string> keys{"name",     "tag",      "layer",      "active",
                                          "position", "rotation", "scale",      "components",
                                          "children", "template", "generatedBy"};
  return keys;
}

std::string KeyList(const std::set<std::string>& keys) {
  std::string out;
  // A std::set is sorted, so the message lists the keys in the same alphabetical order every time.
  for (const auto& k : keys) out += (out.empty() ? "" : ", ") + k;
  return out;
}

class Builder final : public ReadContext {
 public:
  Builder(std::string label, bool isTemplate) : label_(std::move(label)), template_(isTemplate) {}

  // In a template the path starts below the single root, whose own name is not part of it. In a
  // scene the first segment names a root: "Bike/Wheel" looks for "Wheel" under a root called
  // "Bike", and plain "Bike" is the root itself. Roots may share a name, so when the rest of the
  // path is not found under one, the search goes on to the next.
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
    // The fault is placed at the current pointer, so callers open the "template" scope first. What
    // went wrong inside the other file arrives as text in `error`.
    if (!t) Fail("a loadable template '" + path + "' (" + error + ")");
    return t;
  }

  // Pass 1: objects and components. `existing` is a template's object being overridden.
  GameObject* Build(const Json& j, GameObject* parent, GameObject* existing) {
    // Building recurses once per level of "children": a hostile file must not reach the end
    // of the stack.
    if (depth_ >= kMaxDepth) {
      Fail("at most " + std::to_string(kMaxDepth) + " levels of nested children");
      return nullptr;
    }
    // Takes the level off again on every way out of Build, early returns included, so siblings are
    // counted at the same depth and only true nesting adds up. The count rises after the limit
    // test: 256 levels pass and the next one fails.
    struct Deeper {
      int& depth;
      explicit Deeper(int& d) : depth(++d) {}
      ~Deeper() { --depth; }
    } deeper(depth_);
    if (!j.is_object()) {
      Fail("an object");
      return nullptr;
    }
    // Runs before any object is created, so a misspelt key stops the build instead of being
    // ignored.
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (!ObjectKeys().count(it.key())) {
        ReadContext::Scope s(*this, it.key());
        Fail("a known object key (one of: " + KeyList(ObjectKeys()) + ")");
        return nullptr;
      }
    }
    if (j.contains("generatedBy") && !j["generatedBy"].is_string()) {
      ReadContext::Scope s(*this, "generatedBy");
      Fail("the path of the script that writes this file");
      return nullptr;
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
      // The keys below change the object, so they must work on a copy and leave `base` as it was
      // for other users of the template.
      o = detail::CloneAsAsset(*base);
    }
    // Neither an override nor a template: start from a fresh object. It is made as an asset, which
    // is what Discard deletes if the build fails; it joins the scene only in Commit.
    if (!o) o = GameObject::Internal::New("GameObject", /*asset=*/true);
    // An overridden child already hangs below this parent and is left in place. New objects are
    // attached at once, before anything else can fail, so that discarding the root reaches them
    // too.
    if (parent && o->transform().parent() != &parent->transform()) {
      o->transform().SetParent(&parent->transform(), false);
    }
    // Entered before the reads below, so that the caller finds this root in roots() and can
    // discard it after a fault.
    if (!parent && !existing) roots_.push_back(o);

    // The reads from here to the failed() test are not checked one by one. A fault is remembered
    // by the context, and a wrong value set meanwhile goes away with the discarded tree. Keys that
    // are absent leave what the template or the new object had.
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
    if (j.contains("position")) {
      ReadContext::Scope s(*this, "position");
      Vector3 p = o->transform().localPosition();
      FieldCodec<Vector3>::Read(j["position"], p, *this);
      o->transform().setLocalPosition(p);
    }
    if (j.contains("rotation")) {
      ReadContext::Scope s(*this, "rotation");
      Quaternion q = o->transform().localRotation();
      FieldCodec<Quaternion>::Read(j["rotation"], q, *this);
      o->transform().setLocalRotation(q);
    }
    if (j.contains("scale")) {
      ReadContext::Scope s(*this, "scale");
      Vector3 sc = o->transform().localScale();
      FieldCodec<Vector3>::Read(j["scale"], sc, *this);
      o->transform().setLocalScale(sc);
    }
    if (failed()) return nullptr;

    if (j.contains("components")) {
      ReadContext::Scope s(*this, "components");
      const Json& list = j["components"];
      if (!list.is_array()) {
        Fail("an array of components");
        return nullptr;
      }
      // Components already claimed by an entry of this list. With two entries of one type, the
      // first overrides the template's component and the second goes to the next unclaimed one or
      // adds another; without the set both would write to the same component.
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
      // A copy taken before the loop, because Build attaches new children to this object while the
      // loop runs. Only children that came with the template can be overridden, so entries in a
      // plain object never merge with each other.
      std::vector<Transform*> templateChildren = o->transform().children();
      for (size_t i = 0; i < list.size(); ++i) {
        ReadContext::Scope si(*this, i);
        GameObject* over = nullptr;
        // An entry overrides a template child when it has that child's name and no "template" of
        // its own; any other entry becomes a new child. Two entries called "Wheel" take the first
        // and second child of that name, since `matched` rules out the one already used.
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
      // The stored pointer, such as "/objects/0/components/2", replaces the whole current one, so
      // no Scope opened earlier may still be alive here.
      RestorePointer(p.pointer);
      const TypeInfo& type = p.component->typeInfo();
      // nlohmann::json keeps object keys sorted by default, so fields are read in name order and
      // not in the order of the file.
      for (auto it = p.json->begin(); it != p.json->end(); ++it) {
        // Both were dealt with in BuildComponent, so a component cannot have a field of its own
        // under either name in a file.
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
        // The reader receives a void* and can only cast it back to the type that went in, so the
        // pointer has to go in as a Component*.
        f->read(it.value(), static_cast<Component*>(p.component), *this);
        if (failed()) return false;
      }
    }
    return true;
  }

  // Puts the file's label before the pointer and message, as in "bike.json: /objects/0/tag:
  // expected ...".
  std::string Error() const { return label_ + ": " + error(); }
  std::vector<GameObject*>& roots() { return roots_; }

 private:
  // `json` points into the caller's document and is not a copy, so the document must neither
  // change nor go away before ReadFields has run.
  struct Pending {
    Component* component;
    const Json* json;
    std::string pointer;
  };

  // Pending reads happen after pass 1 unwound its scopes: go back to the component's pointer.
  void RestorePointer(const std::string& pointer) { SetPointer(pointer); }

  // Accepts a layer name or its number. A negative result from NameToLayer means the name is
  // unknown, and the layer is then left unset. Faults are only recorded here; Build notices them
  // at its failed() test.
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
      // Types are compared by address, which works because the registry holds a single TypeInfo
      // for each name.
      if (&existing->typeInfo() == type && !matched.count(existing.get())) {
        target = existing.get();
        break;
      }
    }
    if (!target) target = o.AddComponent(*type);
    matched.insert(target);
    // Applied in the first pass, since it needs no other object. The rest of the component's keys
    // wait for ReadFields because a reference may name an object further down the file.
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

  // Far more than any game scene needs, far less than the stack allows.
  static constexpr int kMaxDepth = 256;

  std::string label_;
  // Decides how ResolvePath reads a path: from the root's children, or from the names of the
  // roots.
  bool template_;
  int depth_ = 0;  // levels of Build on the stack
  // Plain pointers that the Builder does not delete: whoever runs it must either take them over or
  // pass them to Discard.
  std::vector<GameObject*> roots_;
  std::vector<Pending> pending_;
};

}  // namespace

bool SceneFile::Parse(const std::string& text, const std::string& label, Json& out,
                      std::string& error) {
  try {
    // A failed parse throws before the assignment, so `out` keeps its old value. parse_error has
    // to be caught ahead of its base class, because only it carries the byte position. The
    // library's message can quote pieces of the input, hence the escaping.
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
      // "name" is accepted at the top, but its value is not read here.
      if (it.key() != "objects" && it.key() != "name") {
        ReadContext::Scope s(b, it.key());
        b.Fail("only \"name\" and \"objects\" at the top of a scene");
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
  // Called after the "objects" scope has closed. ReadFields overwrites the pointer, and a scope
  // still open would afterwards cut the new text to a length measured on the old one.
  ok = ok && b.ReadFields();
  if (!ok || b.failed()) {
    error = b.Error();
    Discard(b.roots());
    return false;
  }
  // Filled only on success. The objects then belong to the caller, which has to commit or discard
  // them.
  roots = b.roots();
  return true;
}

GameObject* SceneFile::BuildTemplate(const Json& doc, const std::string& label,
                                     std::string& error) {
  Builder b(label, /*isTemplate=*/true);
  // A template's document is the root object itself, without the "objects" list of a scene. Names
  // in its references are therefore looked up below this root.
  GameObject* root = b.Build(doc, nullptr, nullptr);
  bool ok = root && b.ReadFields() && !b.failed();
  if (!ok) {
    error = b.Error();
    Discard(b.roots());
    return nullptr;
  }
  return root;
}

// Expects the finished roots of BuildScene. All trees are entered in the first loop and woken
// together afterwards.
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

// Nothing touches the running scene until both parsing and building have succeeded, so a bad file
// leaves it as it was. `doc` lives to the end of the call, which covers the pointers the Builder
// keeps into it.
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
  // The path also serves as the label, so faults in the content name the file they came from.
  return LoadIntoSceneFromText(*text, path, error);
}

}  // namespace mb
