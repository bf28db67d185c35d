// Scene and template files: fields of every kind, references, templates, and faults that
// reject the whole file.
#include "platform/scene/scene_file.h"

#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "platform/loop/resources.h"
#include "platform/scene/world.h"
#include "test_components.h"

namespace mb {
namespace {

using test::Holder;

class SceneFileTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    test::RegisterTestTypes();
  }
  static size_t SceneSize() { return detail::World::Get().sceneObjects().size(); }
  static void AddTemplate(const std::string& path, const std::string& json) {
    Json doc;
    std::string err;
    ASSERT_TRUE(SceneFile::Parse(json, path, doc, err)) << err;
    GameObject* root = SceneFile::BuildTemplate(doc, path, err);
    ASSERT_NE(root, nullptr) << err;
    Resources::Add(path, root);
  }
};

TEST_F(SceneFileTest, FieldsOfEveryKindAndReferences) {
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
  EXPECT_NEAR(h->tint.a, 128 / 255.0f, 1e-6);
  EXPECT_EQ(h->mode, test::Mode::touch);
  EXPECT_EQ(h->target.get(), &bike->transform().Find("Body/Fork")->gameObject());
  EXPECT_EQ(h->targetTransform.get(), bike->transform().Find("Body"));
  ASSERT_TRUE(h->peer);
  EXPECT_FALSE(h->peer->enabled());
  EXPECT_FALSE(h->peer->gameObject().activeSelf());
  ASSERT_TRUE(h->prefab);
  EXPECT_TRUE(h->prefab->isAsset());
  EXPECT_EQ(h->list, (std::vector<int>{1, 2, 3}));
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
    std::string j = "{\"objects\": [";
    for (int i = 0; i < levels; ++i) j += "{\"children\": [";
    j += "{}";
    for (int i = 0; i < levels; ++i) j += "]}";
    return j + "]}";
  };
  std::string deepPointer = "/objects/0";
  for (int i = 0; i < 256; ++i) deepPointer += "/children/0";
  deepPointer += ": expected at most 256 levels of nested children";
  struct Case {
    std::string json;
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
       "/objects/0/generatedBy: expected the path of the script"},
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
  };
  for (const Case& c : cases) {
    size_t before = SceneSize();
    std::string err;
    SCOPED_TRACE(c.json.substr(0, 120));
    EXPECT_FALSE(SceneFile::LoadIntoSceneFromText(c.json, "scene.json", err));
    EXPECT_NE(err.find("scene.json: "), std::string::npos) << err;
    EXPECT_NE(err.find(c.where), std::string::npos) << "error: " << err.substr(0, 400);
    EXPECT_EQ(SceneSize(), before) << "half-loaded";
  }
}

TEST_F(SceneFileTest, TemplateBaseWithOverridesAndInnerReferences) {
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
  EXPECT_EQ(bike->components().size(), 1u);
  // The template's reference points into this copy, not into the template.
  EXPECT_EQ(h->target.get(), &bike->transform().Find("Body/Fork")->gameObject());
  EXPECT_EQ(bike->transform().Find("Body")->localPosition(), Vector3(0, 1, 0));
  EXPECT_NE(bike->transform().Find("Lamp"), nullptr);
  EXPECT_EQ(bike->transform().childCount(), 2);
}

}  // namespace
}  // namespace mb
