/*
 * Turns a template path into an object tree built from its JSON file, and keeps the finished root
 * in one process-wide cache that owns it until it is replaced, dropped or cleared. A build can
 * come back into the loader through the resolver, so the paths in progress are kept as a stack.
 * Unused templates are found by following reference fields from the scene's objects and then from
 * each template reached.
 */
#include "platform/loop/resources.h"

#include <map>
#include <set>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/world.h"

namespace mb {
namespace {

struct Cache {
  std::map<std::string, GameObject*, std::less<>> templates;
  std::vector<std::string> loading;  // paths being built, to catch a template that contains itself
};

Cache& TheCache() {
  static Cache c;
  return c;
}

bool ValidPath(std::string_view path) {
  // Templates live under the asset folder: no absolute paths, no way up.
  if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos) {
    return false;
  }
  size_t start = 0;
  // Running on to start == size catches a trailing slash: for "a/" the second pass has start 2 and
  // an empty part, so the path is refused.
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string_view part =
        path.substr(start, slash == std::string_view::npos ? path.npos : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return true;
}

// Marks the root of each template tree a visited reference leads to. A root enters pending only
// once, so templates that refer to each other do not loop.
class Collector final : public RefVisitor {
 public:
  std::set<const GameObject*> roots;
  void Visit(RefBase& ref) override {
    Object* o = ref.object();
    if (!o) return;
    const GameObject* go = dynamic_cast<const GameObject*>(o);
    if (!go) {
      if (auto* t = dynamic_cast<const Transform*>(o)) go = &t->gameObject();
      if (auto* c = dynamic_cast<const Component*>(o)) go = &c->gameObject();
    }
    if (go && go->isAsset()) {
      // The cache holds roots, so a reference to a child or a component must keep the whole tree.
      const GameObject* root = &const_cast<GameObject*>(go)->transform().root().gameObject();
      if (roots.insert(root).second) pending.push_back(root);
    }
  }
  std::vector<const GameObject*> pending;
};

void VisitObject(const GameObject& o, RefVisitor& v) {
  for (const auto& c : o.components()) {
    for (const FieldInfo& f : c->typeInfo().fields) {
      if (f.visitRefs) f.visitRefs(static_cast<Component*>(c.get()), v);
    }
  }
}

void VisitTree(const GameObject& o, RefVisitor& v) {
  VisitObject(o, v);
  for (Transform* t : o.transform().children()) VisitTree(t->gameObject(), v);
}

}  // namespace

GameObject* Resources::LoadTemplate(std::string_view path, std::string& error) {
  Cache& cache = TheCache();
  auto it = cache.templates.find(path);
  // Checked before the path rules, so a template registered through Add is found whatever its
  // name.
  if (it != cache.templates.end()) return it->second;
  if (!ValidPath(path)) {
    error = "'" + std::string(path) + "' is not a template path (relative, no '.' or '..')";
    return nullptr;
  }
  std::string p(path);
  // If a contains b and b contains a, the list is [a, b] when a is asked for again. A template is
  // cached only after its build, so the cache lookup cannot stop this recursion.
  for (const std::string& l : cache.loading) {
    if (l == p) {
      error = "template '" + p + "' contains itself";
      return nullptr;
    }
  }
  std::string file = Paths::Asset("templates/" + p + ".json");
  std::string why;
  auto text = Paths::ReadText(file, &why);
  if (!text) {
    error = file + ": cannot be read (" + why + ")";
    return nullptr;
  }
  Json doc;
  if (!SceneFile::Parse(*text, file, doc, error)) return nullptr;
  cache.loading.push_back(p);
  GameObject* root = SceneFile::BuildTemplate(doc, file, error);
  // Popped on failure too, or a later retry would be reported as containing itself.
  cache.loading.pop_back();
  if (!root) return nullptr;
  cache.templates[p] = root;
  return root;
}

GameObject* Resources::Load(std::string_view path) {
  std::string error;
  GameObject* t = LoadTemplate(path, error);
  if (!t) Log::Error("Resources::Load: " + error);
  return t;
}

void Resources::Add(std::string_view path, GameObject* root) {
  Cache& cache = TheCache();
  auto it = cache.templates.find(path);
  if (it != cache.templates.end()) detail::World::Get().DeleteAssetTree(*it->second);
  cache.templates[std::string(path)] = root;
}

// Only reference fields of components count: a template held just by a plain pointer is deleted.
// With a scene using A, A using B and nothing using C, C goes and the result is 1.
int Resources::UnloadUnused() {
  Cache& cache = TheCache();
  Collector refs;
  for (GameObject* o : detail::World::Get().sceneObjects()) VisitObject(*o, refs);
  // Templates referenced by referenced templates stay too.
  while (!refs.pending.empty()) {
    const GameObject* t = refs.pending.back();
    refs.pending.pop_back();
    VisitTree(*t, refs);
  }
  int dropped = 0;
  for (auto it = cache.templates.begin(); it != cache.templates.end();) {
    if (!refs.roots.count(it->second)) {
      detail::World::Get().DeleteAssetTree(*it->second);
      it = cache.templates.erase(it);
      ++dropped;
    } else {
      ++it;
    }
  }
  return dropped;
}

void Resources::Clear() {
  Cache& cache = TheCache();
  for (auto& [path, root] : cache.templates) detail::World::Get().DeleteAssetTree(*root);
  cache.templates.clear();
}

namespace detail {
TemplateResolver& ResourcesResolver() {
  struct Resolver final : TemplateResolver {
    GameObject* LoadTemplate(std::string_view path, std::string& error) override {
      return Resources::LoadTemplate(path, error);
    }
  };
  static Resolver resolver;
  return resolver;
}
}  // namespace detail

}  // namespace mb
