// Scene and template files: fields of every kind, references, templates, and faults that
// reject the whole file.
#include "platform/scene/scene_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine_fixture.h"
#include "platform/core/paths.h"
#include "platform/loop/resources.h"
#include "platform/scene/world.h"
#include "test_components.h"

namespace mb {
namespace {

using test::Holder;

// The engine fixture plus the test component types, which the scene texts name in `"type":
// "Holder"`. A load that fails must leave no objects behind, so tests compare `SceneSize()` from
// before and after it.
class SceneFileTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Comes after the base SetUp and before any test body: an unregistered type name is itself a
    // load fault, as the "Nope" case below shows.
    test::RegisterTestTypes();
  }
  static size_t SceneSize() { return detail::World::Get().sceneObjects().size(); }
  // Puts a template in `Resources` under `path` straight from text, so a later `{"template":
  // path}` finds it without a file on disk. The ASSERTs return from this helper only; the calling
  // test carries on after such a failure.
  static void AddTemplate(const std::string& path, const std::string& json) {
    Json doc;
    std::string err;
    ASSERT_TRUE(SceneFile::Parse(json, path, doc, err)) << err;
    GameObject* root = SceneFile::BuildTemplate(doc, path, err);
    ASSERT_NE(root, nullptr) << err;
    Resources::Add(path, root);
  }
};

// The references here point forwards as well as to known places: Bike's component names its own
// children and the object "Other", which all come later in the text. The loader therefore can't
// settle a reference at the moment it reads it.
TEST_F(SceneFileTest, FieldsOfEveryKindAndReferences) {
  // Must come before `LoadScene`, because the `prefab` field names this template.
  AddTemplate("coin", R"({"name": "Coin", "tag": "coin"})");
  LoadScene(R"({"objects": [
    {"name": "Bike", "tag": "Player", "position": [1, 2, 3], "rotation": [0, 90, 0],
     "components": [{"type": "Holder", "count": 4, "speed": 2.5, "flag": true, "label": "x",
                     "offset": [0, 1, 0], "tint": "#ff000080", "mode": "touch",
                     "target": {"ref": "Bike/Body/Fork"},
                     "targetTransform": {"ref": "Bike/Body"},
                     "peer": {"ref": "Other"}, "prefab": {"template": "coin"},
                     "list": [1, 2, 3],
                     "wheels": [{"radius": 0.5, "axle": {"ref": "Bike/Body/Fork"}}, {}]}],
     "children": [{"name": "Body", "children": [{"name": "Fork"}]}]},
    {"name": "Other", "active": false, "components": [{"type": "Holder", "enabled": false}]}
  ]})");
  GameObject* bike = GameObject::FindWithTag("Player");
  ASSERT_NE(bike, nullptr);
  auto* h = bike->GetComponent<Holder>();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->count, 4);
  EXPECT_FLOAT_EQ(h->speed, 2.5f);
  EXPECT_TRUE(h->flag);
  EXPECT_EQ(h->label, "x");
  EXPECT_EQ(h->offset, Vector3(0, 1, 0));
  // The last two hex digits of "#ff000080" are the alpha: 0x80 is 128, and 128 / 255 is about
  // 0.502.
  EXPECT_NEAR(h->tint.a, 128 / 255.0f, 1e-6);
  EXPECT_EQ(h->mode, test::Mode::touch);
  // The same kind of `ref` text fills three kinds of pointer, and the type of the field decides
  // what is taken from the object: the GameObject here, its Transform on the next line, and its
  // Holder component for `peer`.
  EXPECT_EQ(h->target.get(), &bike->transform().Find("Body/Fork")->gameObject());
  EXPECT_EQ(h->targetTransform.get(), bike->transform().Find("Body"));
  // A reference reaches an object that is inactive and whose component is disabled, although the
  // lookup by name at the end of this test skips it.
  ASSERT_TRUE(h->peer);
  EXPECT_FALSE(h->peer->enabled());
  EXPECT_FALSE(h->peer->gameObject().activeSelf());
  // A `template` field points at the asset itself, not at a copy placed in the scene.
  ASSERT_TRUE(h->prefab);
  EXPECT_TRUE(h->prefab->isAsset());
  EXPECT_EQ(h->list, (std::vector<int>{1, 2, 3}));
  // The empty `{}` still counts as an element, so the list has two wheels and the second consists
  // of defaults.
  ASSERT_EQ(h->wheels.size(), 2u);
  EXPECT_FLOAT_EQ(h->wheels[0].radius, 0.5f);
  EXPECT_FLOAT_EQ(h->wheels[1].radius, 0.3f);  // default kept
  EXPECT_EQ(h->wheels[0].axle.get(), bike->transform().Find("Body/Fork"));
  EXPECT_NEAR(bike->transform().eulerAngles().y, 90, 1e-3);
  EXPECT_EQ(GameObject::Find("Other"), nullptr);  // inactive: lookups skip it
}

TEST_F(SceneFileTest, FaultsRejectTheWholeFileNamingPointerAndExpectation) {
  // Nesting deeper than the builder allows; 40,000 levels once overflowed the stack.
  auto nested = [](int levels) {
    // `nested(2)` gives `{"objects": [{"children": [{"children": [{}]}]}]}`: the innermost object
    // sits `levels` steps below the root object, so the chain is `levels + 1` objects long.
    std::string j = "{\"objects\": [";
    for (int i = 0; i < levels; ++i) j += "{\"children\": [";
    j += "{}";
    for (int i = 0; i < levels; ++i) j += "]}";
    return j + "]}";
  };
  // The root object is level 1, so the object 256 `/children/0` steps below it is level 257, the
  // first one too deep. With the colon right after the last step, the text matches only if the
  // error is reported at exactly that depth, not at the bottom of the 40,000 levels.
  std::string deepPointer = "/objects/0";
  for (int i = 0; i < 256; ++i) deepPointer += "/children/0";
  deepPointer += ": expected at most 256 levels of nested children";
  // Each text has one fault to be reported. 1e400 doesn't fit a double, so parsing fails; 1e39
  // fits a double but not a float, and the magnitude message is expected even in `position`, where
  // it is also past the 100000 bound. 9223372036854775808 is one more than a signed 64-bit integer
  // holds. -100001 is just past the bound, and -0.0 compares equal to 0, so it is refused as a
  // scale too.
  struct Case {
    std::string json;
    // Matched as a substring, so a case may give only the tail of the pointer or the start of the
    // message.
    std::string where;  // expected in the error
  } cases[] = {
      {R"({"objects": [{"name": "A"}, {"name": "B", "components": [{"type": "Nope"}]}]})",
       "/objects/1/components/0/type: expected a known component type, got 'Nope'"},
      {R"({"objects": [{"components": [{"type": "Holder", "speeed": 1}]}]})",
       "/objects/0/components/0/speeed: expected a field of Holder"},
      {R"({"objects": [{"components": [{"type": "Holder", "count": "four"}]}]})",
       "/objects/0/components/0/count: expected an integer"},
      {R"({"objects": [{"components": [{"type": "Holder", "count": 1.5}]}]})",
       "/count: expected an integer"},
      {R"({"objects": [{"components": [{"type": "Holder", "target": {"ref": "Missing"}}]}]})",
       "/objects/0/components/0/target/ref: expected a path to an object in this file"},
      {R"({"objects": [{"components": [{"type": "Holder", "peer": {"ref": "B"}}]}, {"name": "B"}]})",
       "/peer: expected an object with the"},
      {R"({"objects": [{"components": [{"type": "Holder", "wheels": [{"radios": 1}]}]}]})",
       "/wheels/0/radios: expected a known field"},
      {R"({"objects": [{"components": [{"type": "Holder", "mode": "fast"}]}]})",
       "/mode: expected one of none, simple, touch"},
      {R"({"objects": [{"nmae": "A"}]})", "/objects/0/nmae: expected a known object key"},
      {R"({"objects": [{"generatedBy": 1}]})",
       "/objects/0/generatedBy: expected a known object key"},
      {R"({"objects": [{"layer": "NoSuchLayer"}]})", "/objects/0/layer: expected a layer name"},
      {R"({"objects": [{"position": [1, 2]}]})", "/objects/0/position: expected an array of 3"},
      {R"({"objects": [{"template": "no/such/template"}]})",
       "/objects/0/template: expected a loadable template"},
      {R"({"objects": [{"template": "../secrets"}]})", "is not a template path"},
      {R"({"objects": [], "extra": 1})", "/extra: expected only"},
      {R"({"objects": [ {"name": "A"} )", "not valid JSON"},
      // Numbers past the double range, or past the float range of the field they land in.
      {R"({"objects": [{"position": [1e400, 0, 0]}]})", "not valid JSON"},
      {R"({"objects": [{"position": [0, 1e39, 0]}]})",
       "/objects/0/position/1: expected a number of magnitude at most 3.4e38"},
      {R"({"objects": [{"rotation": [0, 0, -1e39]}]})", "/objects/0/rotation/2: expected a number"},
      {R"({"objects": [{"components": [{"type": "Holder", "speed": 1e39}]}]})",
       "/components/0/speed: expected a number of magnitude at most 3.4e38"},
      {R"({"objects": [{"components": [{"type": "Holder", "tint": [1, 1e39, 1]}]}]})",
       "/tint/1: expected a number of magnitude at most 3.4e38"},
      {R"({"objects": [{"components": [{"type": "Holder", "count": 1e10}]}]})",
       "/count: expected an integer in range -2147483648 ... 2147483647"},
      {R"({"objects": [{"components": [{"type": "Holder", "count": 9223372036854775808}]}]})",
       "/count: expected an integer in range -2147483648 ... 2147483647"},
      {nested(40000), deepPointer},
      // Transforms: finite is not enough; a rotation of 1e30 degrees turned a won ride into a
      // loss, and a scale of 0 collapses an object with its colliders.
      {R"({"objects": [{"rotation": [0, 1e30, 0]}]})",
       "/objects/0/rotation/1: expected a value within -36000 ... 36000 degrees, got 1e+30"},
      {R"({"objects": [{"position": [1e30, 0, 0]}]})",
       "/objects/0/position/0: expected a value within -100000 ... 100000 units, got 1e+30"},
      {R"({"objects": [{"position": [0, 0, -100001]}]})", "/objects/0/position/2: expected"},
      {R"({"objects": [{"scale": [1, 0, 1]}]})",
       "/objects/0/scale/1: expected a scale other than 0 within -1000 ... 1000, got 0"},
      {R"({"objects": [{"scale": [-0.0, 1, 1]}]})", "/objects/0/scale/0: expected a scale"},
      {R"({"objects": [{"scale": [1, 1, 1e30]}]})", "/objects/0/scale/2: expected a scale"},
      {R"({"objects": [{"children": [{"name": "C", "scale": [1, 1, -2000]}]}]})",
       "/objects/0/children/0/scale/2: expected a scale"},
  };
  for (const Case& c : cases) {
    // Read again for each case, so objects left by one case are not blamed on the next.
    size_t before = SceneSize();
    std::string err;
    // Cut short because the 40,000-level text is about 640,000 characters long.
    SCOPED_TRACE(c.json.substr(0, 120));
    EXPECT_FALSE(SceneFile::LoadIntoSceneFromText(c.json, "scene.json", err));
    EXPECT_NE(err.find("scene.json: "), std::string::npos) << err;
    // The deep pointer alone is 10 + 256 * 11 = 2826 characters, hence the cut in the printed
    // error.
    EXPECT_NE(err.find(c.where), std::string::npos) << "error: " << err.substr(0, 400);
    // In the first case the valid object "A" comes before the faulty "B", so this also shows that
    // objects ahead of the fault are not kept.
    EXPECT_EQ(SceneSize(), before) << "half-loaded";
  }
}

// The counterpart of the range faults above: the bounds themselves are allowed, so the checks must
// be inclusive. A negative scale and one as small as 0.001 are legal as well; only zero and
// magnitudes over 1000 are refused.
TEST_F(SceneFileTest, TransformsAtTheirBoundsStillLoad) {
  LoadScene(R"({"objects": [{"name": "Edge", "position": [100000, -100000, 0.5],
    "rotation": [36000, -36000, 337.5], "scale": [-1, 1000, 0.001]}]})");
  GameObject* edge = GameObject::Find("Edge");
  ASSERT_NE(edge, nullptr);
  EXPECT_EQ(edge->transform().localPosition(), Vector3(100000, -100000, 0.5f));
  EXPECT_EQ(edge->transform().localScale(), Vector3(-1, 1000, 0.001f));
}

// Overrides are merged into the template's copy: a component is matched by its type and a child by
// its name, and whatever matches nothing is added.
TEST_F(SceneFileTest, TemplateBaseWithOverridesAndInnerReferences) {
  // Inside the template the reference is "Body/Fork", without the root's name that scene
  // references start with. It therefore still holds when the copy is renamed to "Police".
  AddTemplate("bike_base", R"({"name": "Bike", "tag": "Player",
    "components": [{"type": "Holder", "count": 1, "speed": 9, "target": {"ref": "Body/Fork"}}],
    "children": [{"name": "Body", "children": [{"name": "Fork"}]}]})");
  LoadScene(R"({"objects": [
    {"template": "bike_base", "name": "Police",
     "components": [{"type": "Holder", "count": 5}],
     "children": [{"name": "Body", "position": [0, 1, 0]}, {"name": "Lamp"}]}]})");
  GameObject* bike = GameObject::Find("Police");
  ASSERT_NE(bike, nullptr);
  auto* h = bike->GetComponent<Holder>();
  EXPECT_EQ(h->count, 5);        // overridden
  EXPECT_FLOAT_EQ(h->speed, 9);  // from the template
  // Two components here would mean that the override was added beside the template's Holder
  // instead of changing it.
  EXPECT_EQ(bike->components().size(), 1u);
  // The template's reference points into this copy, not into the template.
  EXPECT_EQ(h->target.get(), &bike->transform().Find("Body/Fork")->gameObject());
  // The override of Body lists no children, yet Fork is still found beneath it: keys left out of
  // an override keep what the template gave.
  EXPECT_EQ(bike->transform().Find("Body")->localPosition(), Vector3(0, 1, 0));
  EXPECT_NE(bike->transform().Find("Lamp"), nullptr);
  // Body was merged and Lamp added; a count of 3 would mean a second Body.
  EXPECT_EQ(bike->transform().childCount(), 2);
}

// A generated scene or template names its script at the top; only text is taken there, and
// nowhere else in the file.
TEST_F(SceneFileTest, GeneratedFilesNameTheirScript) {
  struct Case {
    bool isTemplate;
    const char* text;
    const char* error;  // empty: loads
  } cases[] = {
      {false, R"({"generatedBy": "tools/x.py", "name": "S", "objects": [{"name": "A"}]})", ""},
      {false, R"({"generatedBy": 3, "objects": []})", "/generatedBy: expected the generating"},
      {true, R"({"generatedBy": "tools/x.py", "name": "T", "children": [{"name": "C"}]})", ""},
      {true, R"({"generatedBy": ["x"], "name": "T"})", "/generatedBy: expected the generating"},
      {true, R"({"name": "T", "children": [{"name": "C", "generatedBy": "x"}]})",
       "/children/0/generatedBy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Json doc;
    std::string error;
    // Parsing succeeds for the faulty texts too, since they are valid JSON. The wrong
    // `generatedBy` is found by the build step.
    ASSERT_TRUE(SceneFile::Parse(c.text, "gen", doc, error)) << error;
    bool ok = false;
    if (c.isTemplate) {
      GameObject* root = SceneFile::BuildTemplate(doc, "gen", error);
      ok = root != nullptr;
      // This root is not handed to `Resources` as in `AddTemplate`, so the test has to discard it
      // itself.
      if (root) SceneFile::Discard({root});
    } else {
      std::vector<GameObject*> roots;
      ok = SceneFile::BuildScene(doc, "gen", roots, error);
      // Runs after a failed build as well, with whatever `roots` holds then.
      SceneFile::Discard(roots);
    }
    EXPECT_EQ(ok, *c.error == '\0') << error;
    if (*c.error) {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
}

}  // namespace
}  // namespace mb

namespace mb {
namespace {

// Template files on disk, as a hostile or careless asset folder gives them: chains and fans of
// templates that each pull in the next are bounded by one depth and one object budget for the
// whole scene load, and fail with one error naming the file that went past.
class TemplateExpansionTest : public SceneFileTest {
 protected:
  // The old asset folder is saved before it is replaced, because TearDown has to put it back for
  // the tests that follow in this process.
  void SetUp() override {
    SceneFileTest::SetUp();
    savedAssets_ = Paths::AssetDir();
    // The process id keeps test processes running at the same time out of each other's folder.
    // Tests within one process share the name, so the folder is emptied first.
    dir_ = ::testing::TempDir() + "mb_expansion_" + std::to_string(::getpid());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ + "/templates");
    Paths::SetAssetDir(dir_);
  }
  void TearDown() override {
    // Templates loaded from this folder stay cached by path; without the clear, a later test could
    // get one whose file is gone.
    Resources::Clear();
    Paths::SetAssetDir(savedAssets_);
    std::filesystem::remove_all(dir_);
    SceneFileTest::TearDown();
  }
  void Write(const std::string& name, const std::string& json) {
    const std::string file = dir_ + "/templates/" + name + ".json";
    // A name may contain a folder, as "chain/t0" does, so the parent is created for each file.
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    ASSERT_TRUE(Paths::WriteText(file, json));
  }
  // Loads a scene of one object based on `templ`; the error, or empty when it loaded.
  static std::string LoadOne(const std::string& templ) {
    std::string err;
    // Counted per call, because nothing here removes the objects of an earlier load that
    // succeeded.
    const size_t before = SceneSize();
    const bool ok = SceneFile::LoadIntoSceneFromText(
        R"({"objects": [{"template": ")" + templ + R"("}]})", "scene.json", err);
    if (!ok) {
      EXPECT_EQ(SceneSize(), before) << "half-loaded";
    }
    return ok ? "" : err;
  }
  // Wraps `inner` in `levels` objects, each the only child of the one above: `Nested(2, "{}")` is
  // `{"children": [{"children": [{}]}]}`.
  static std::string Nested(int levels, const std::string& inner) {
    std::string j;
    for (int i = 0; i < levels; ++i) j += R"({"children": [)";
    j += inner;
    for (int i = 0; i < levels; ++i) j += "]}";
    return j;
  }
  std::string savedAssets_, dir_;
};

TEST_F(TemplateExpansionTest, ChainsFansAndDeepFilesEndWithAnErrorNamingTheFile) {
  // 3,000 one-line templates each including the next (8,000 once overflowed the stack).
  for (int i = 0; i < 3000; ++i) {
    Write("chain/t" + std::to_string(i),
          i + 1 < 3000 ? R"({"template": "chain/t)" + std::to_string(i + 1) + R"("})" : "{}");
  }
  // Files each nested 200 deep, the innermost object including the next file: each file is
  // within the limit, the expansion is not.
  for (int i = 0; i < 5; ++i) {
    // Five files of 200 levels come to about 1,000. The second file already brings the total to
    // about 400, so the depth has to be carried from one file into the next.
    Write("deep/d" + std::to_string(i),
          Nested(200,
                 i + 1 < 5 ? R"({"template": "deep/d)" + std::to_string(i + 1) + R"("})" : "{}"));
  }
  // Seven files that each include the next ten times: a million objects.
  for (int i = 0; i < 7; ++i) {
    // The files f0 to f5 each hold ten children and f6 is a plain object, so full expansion would
    // make 1 + 10 + ... + 1,000,000 = 1,111,111 objects. The nesting is only seven levels, so the
    // depth limit can't stop it and the object budget must.
    std::string children;
    for (int k = 0; k < 10; ++k) {
      children +=
          std::string(k ? ", " : "") + R"({"template": "fan/f)" + std::to_string(i + 1) + R"("})";
    }
    Write("fan/f" + std::to_string(i), i + 1 < 7 ? R"({"children": [)" + children + "]}" : "{}");
  }
  struct Case {
    const char* templ;
    const char* says;
  };
  const Case cases[] = {
      {"chain/t0", "levels of nested children and templates in one scene load"},
      {"deep/d0", "levels of nested children and templates in one scene load"},
      {"fan/f0", "expected at most 100000 objects made by one scene load"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.templ);
    const std::string err = LoadOne(c.templ);
    EXPECT_NE(err.find(c.says), std::string::npos) << err.substr(0, 400);
    EXPECT_NE(err.find(dir_ + "/templates/"), std::string::npos) << "names the file";
    // The pointer may be long (one step per level); the files above are not repeated.
    EXPECT_LT(err.size(), 4000u) << "one error, not one per level: " << err.substr(0, 400);
    // The second search starts one character past the first hit, so a second ".json" anywhere
    // fails the test, including the "scene.json" that the load was started with.
    EXPECT_EQ(err.find(".json", err.find(".json") + 1), std::string::npos) << err.substr(0, 400);
  }
}

// Base must be loaded first: when holder then includes it, its 200 levels come from the cache and
// not from reading the file. Added to holder's 100 they make about 300, too deep, though each file
// alone is within the limit.
TEST_F(TemplateExpansionTest, ACachedDeepTemplateStillCountsItsDepth) {
  Write("deep/base", Nested(200, "{}"));
  EXPECT_EQ(LoadOne("deep/base"), "");  // within the limit alone, and now cached
  Write("deep/holder", Nested(100, R"({"template": "deep/base"})"));
  const std::string err = LoadOne("deep/holder");
  EXPECT_NE(err.find("levels of nested children and templates"), std::string::npos) << err;
  // The error names the file that includes the cached template, not the template itself.
  EXPECT_NE(err.find("deep/holder.json"), std::string::npos) << err;
}

// The scene comes to 1 course, 20 rows and 20 * 2000 coins, 40,021 objects in all, which is under
// the 100000 allowed. Using one template many times is fine as long as the total stays within the
// budget.
TEST_F(TemplateExpansionTest, OrdinaryTemplatesWithinTheBudgetLoad) {
  std::string coins;
  for (int i = 0; i < 2000; ++i) coins += std::string(i ? ", " : "") + R"({"name": "Coin"})";
  Write("row", R"({"name": "Row", "children": [)" + coins + "]}");
  std::string rows;
  for (int i = 0; i < 20; ++i) rows += std::string(i ? ", " : "") + R"({"template": "row"})";
  Write("course", R"({"name": "Course", "children": [)" + rows + "]}");
  EXPECT_EQ(LoadOne("course"), "");
  EXPECT_EQ(LoadOne("course"), "") << "a second load has its own budget";
}

}  // namespace
}  // namespace mb
