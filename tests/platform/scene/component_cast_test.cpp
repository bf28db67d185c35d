// GetComponent and friends remember per concrete type whether it is the type asked for: the
// answers must stay those of a plain dynamic_cast for bases, interfaces, unrelated types and
// many concrete types asked through one base.
#include <gtest/gtest.h>

#include "engine_fixture.h"

namespace mb {
namespace {

class Shape : public Component {
  MB_COMPONENT(Shape)
 public:
  static void Reflect(Reflector&) {}
};

// An interface beside Component, as the UI's pointer handlers are.
class Clickable {
 public:
  virtual ~Clickable() = default;
  virtual int Clicks() const = 0;
};

// Many concrete types of one base, each with its own click count.
#define MB_CONCRETE(N)                                 \
  class Concrete##N : public Shape, public Clickable { \
    MB_COMPONENT(Concrete##N)                          \
   public:                                             \
    static void Reflect(Reflector&) {}                 \
    int Clicks() const override { return N; }          \
  };
#define MB_CONCRETE8(A) \
  MB_CONCRETE(A##0)     \
  MB_CONCRETE(A##1)     \
  MB_CONCRETE(A##2)     \
  MB_CONCRETE(A##3)     \
  MB_CONCRETE(A##4)     \
  MB_CONCRETE(A##5)     \
  MB_CONCRETE(A##6)     \
  MB_CONCRETE(A##7)
MB_CONCRETE8(1)
MB_CONCRETE8(2)
MB_CONCRETE8(3)
MB_CONCRETE8(4)
MB_CONCRETE8(5)

class Plain : public Component {
  MB_COMPONENT(Plain)
 public:
  static void Reflect(Reflector&) {}
};

using ComponentCastTest = test::EngineTest;

template <class T>
void AddConcrete(std::vector<GameObject*>& out) {
  GameObject* go = GameObject::Create("c" + std::to_string(out.size()));
  go->AddComponent<Plain>();
  go->AddComponent<T>();
  out.push_back(go);
}

template <class... T>
std::vector<GameObject*> MakeConcretes() {
  std::vector<GameObject*> out;
  (AddConcrete<T>(out), ...);
  return out;
}

TEST_F(ComponentCastTest, AnswersAsDynamicCastForManyConcreteTypes) {
  // More concrete types than the remembered slots, asked twice over so that the second round
  // reads remembered (or evicted) answers.
  std::vector<GameObject*> objects =
      MakeConcretes<Concrete10, Concrete11, Concrete12, Concrete13, Concrete14, Concrete15,
                    Concrete16, Concrete17, Concrete20, Concrete21, Concrete22, Concrete23,
                    Concrete24, Concrete25, Concrete26, Concrete27, Concrete30, Concrete31,
                    Concrete32, Concrete33, Concrete34, Concrete35, Concrete36, Concrete37,
                    Concrete40, Concrete41, Concrete42, Concrete43, Concrete44, Concrete45,
                    Concrete46, Concrete47, Concrete50, Concrete51, Concrete52, Concrete53,
                    Concrete54, Concrete55, Concrete56, Concrete57>();
  for (int round = 0; round < 2; ++round) {
    for (size_t i = 0; i < objects.size(); ++i) {
      GameObject* go = objects[i];
      Component* plain = go->components()[0].get();
      Component* concrete = go->components()[1].get();
      EXPECT_EQ(go->GetComponent<Shape>(), dynamic_cast<Shape*>(concrete)) << i;
      EXPECT_EQ(go->GetComponent<Plain>(), plain) << i;
      Clickable* clickable = go->GetComponent<Clickable>();
      ASSERT_NE(clickable, nullptr) << i;
      EXPECT_EQ(clickable, dynamic_cast<Clickable*>(concrete)) << i;
      EXPECT_EQ(ComponentCast<Shape>(plain), nullptr) << i;
      EXPECT_EQ(ComponentCast<Plain>(concrete), nullptr) << i;
      EXPECT_EQ(go->GetComponents<Shape>().size(), 1u) << i;
      EXPECT_EQ(go->GetComponents<Component>().size(), 2u) << i;
    }
  }
  EXPECT_EQ(ComponentCast<Shape>(static_cast<Component*>(nullptr)), nullptr);
  EXPECT_EQ(GameObject::FindObjectsOfType<Shape>().size(), objects.size());
  EXPECT_EQ(GameObject::FindObjectsOfType<Clickable>().size(), objects.size());
}

}  // namespace
}  // namespace mb
