// Templates, Instantiate with reference remapping, runtime AddComponent, lookups.
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "platform/loop/resources.h"
#include "test_components.h"

namespace mb {
namespace {

using test::AwakeProbe;
using test::Holder;

class InstantiateTest : public test::EngineTest {
 protected:
  // Types are registered before a test builds a template, because the JSON names components by
  // string and an unregistered name cannot be resolved. The journal is shared by the tests, so
  // entries from an earlier one must go before exact comparisons are made.
  void SetUp() override {
    EngineTest::SetUp();
    test::RegisterTestTypes();
    test::Journal().clear();
  }
  // Parses the JSON, builds a detached object tree and files it in Resources under the path, so
  // that a test can use either the returned pointer or a lookup by path. The checks are EXPECT
  // because gtest's ASSERT macros cannot be used in a function that returns a value.
  static GameObject* Template(const std::string& path, const std::string& json) {
    Json doc;
    std::string err;
    EXPECT_TRUE(SceneFile::Parse(json, path, doc, err)) << err;
    GameObject* root = SceneFile::BuildTemplate(doc, path, err);
    EXPECT_NE(root, nullptr) << err;
    Resources::Add(path, root);
    return root;
  }
};

TEST_F(InstantiateTest, CloneIsNamedRemapsInnerReferencesKeepsOuterOnes) {
  GameObject* outside = GameObject::Create("Outside");
  GameObject* tpl = Template("bike", R"({"name": "Bike",
    "components": [{"type": "Holder", "target": {"ref": "Body"}, "peer": {"ref": "Body"}},
                   {"type": "AwakeProbe"}],
    "children": [{"name": "Body", "components": [{"type": "Holder", "count": 7}]}]})");
  // Set in code because a "ref" in JSON can name just an object of its own file. This is the one
  // reference that leaves the template, so cloning must leave it alone while remapping the others.
  tpl->GetComponent<Holder>()->targetTransform = Ref<Transform>(&outside->transform());

  GameObject* a = Instantiate(tpl, Vector3(1, 0, 0), math::Euler(0, 90, 0));
  GameObject* b = Instantiate(tpl);
  EXPECT_EQ(a->name(), "Bike(Clone)");
  EXPECT_EQ(a->transform().position(), Vector3(1, 0, 0));
  // Awake ran at once, once per copy; the template itself never wakes.
  EXPECT_EQ(test::Journal(), (std::vector<std::string>{"Bike(Clone).Awake", "Bike(Clone).Awake"}));
  auto* ha = a->GetComponent<Holder>();
  auto* hb = b->GetComponent<Holder>();
  // Each reference is compared with the Body inside copy a. A "ref" to Body yields the object for
  // target, but the Holder on that object for peer, and the count of 7 shows that the inner
  // component's data came along.
  GameObject* bodyA = &a->transform().Find("Body")->gameObject();
  EXPECT_EQ(ha->target.get(), bodyA);
  EXPECT_EQ(ha->peer.get(), bodyA->GetComponent<Holder>());
  EXPECT_EQ(ha->peer->count, 7);
  EXPECT_NE(hb->target.get(), bodyA);
  EXPECT_EQ(ha->targetTransform.get(), &outside->transform());  // outside the template: kept
  EXPECT_EQ(GameObject::Find("Bike"), nullptr);                 // templates are not scene objects
}

TEST_F(InstantiateTest, InactivePartsWakeWhenActivated) {
  GameObject* tpl = Template("t", R"({"name": "T", "children": [
      {"name": "Hidden", "active": false, "components": [{"type": "AwakeProbe"}]}]})");
  GameObject* copy = Instantiate(tpl);
  EXPECT_TRUE(test::Journal().empty());
  // Awake is expected inside SetActive itself, as no tick runs between this call and the check.
  copy->transform().Find("Hidden")->gameObject().SetActive(true);
  EXPECT_EQ(test::Journal(), std::vector<std::string>{"Hidden.Awake"});
}

TEST_F(InstantiateTest, EnginePartsAreBuiltBeforeGameAwake) {
  // NeedsEnginePart is listed first on purpose: waking in list order would make it look at a part
  // that is not built yet. The order must come from kAwakeOrder.
  GameObject* tpl = Template("t", R"({"name": "T",
      "components": [{"type": "NeedsEnginePart"}, {"type": "EnginePart"}]})");
  GameObject* copy = Instantiate(tpl);
  EXPECT_TRUE(copy->GetComponent<test::NeedsEnginePart>()->sawBuiltPart);
  // At run time too: AddComponent is usable at once.
  GameObject* o = GameObject::Create("O");
  auto* part = o->AddComponent<test::EnginePart>();
  EXPECT_TRUE(part->built);
}

TEST_F(InstantiateTest, LookupsSeeActiveObjectsFirstInCreationOrder) {
  GameObject* a = GameObject::Create("Same");
  GameObject* b = GameObject::Create("Same");
  a->setTag("T");
  b->setTag("T");
  EXPECT_EQ(GameObject::Find("Same"), a);
  EXPECT_EQ(GameObject::FindWithTag("T"), a);
  // Object a wins both lookups while active because it was created first. Once inactive it is
  // skipped, and b, with the same name and tag, takes its place.
  a->SetActive(false);
  EXPECT_EQ(GameObject::Find("Same"), b);
  EXPECT_EQ(GameObject::FindWithTag("T"), b);
  EXPECT_EQ(GameObject::FindGameObjectsWithTag("T").size(), 1u);
  b->AddComponent<Holder>();
  EXPECT_EQ(GameObject::FindObjectOfType<Holder>(), b->GetComponent<Holder>());
}

TEST_F(InstantiateTest, UnloadUnusedKeepsReferencedTemplates) {
  Template("used", R"({"name": "Used"})");
  Template("unused", R"({"name": "Unused"})");
  Template("holder",
           R"({"name": "H", "components": [{"type": "Holder", "prefab": {"template": "used"}}]})");
  // The prefab field of this copy is what keeps "used" alive. The copy holds no reference to the
  // template it was cloned from, so "holder" itself counts as unused.
  Instantiate(Resources::Load("holder"));
  // "unused" and "holder" go; "used" stays, referenced by the copy of "holder".
  EXPECT_EQ(Resources::UnloadUnused(), 2);
  std::string err;
  EXPECT_NE(Resources::LoadTemplate("used", err), nullptr);
}

}  // namespace
}  // namespace mb
