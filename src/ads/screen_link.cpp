/*
 * Both calls look the screen up afresh through Get, so no component pointer is kept between them.
 */
#include "ads/screen_link.h"

#include "platform/scene/game_object.h"

mb::Component* ScreenLink::Get() const {
  mb::Component* found = nullptr;
  for (mb::Component* c : mb::GameObject::FindObjectsOfType<mb::Component>()) {
    // No break here: the last match listed wins.
    if (c->typeInfo().name == typeName_ && c->isActiveAndEnabled()) found = c;
  }
  return found;
}

bool ScreenLink::Call(std::string_view method) const {
  mb::Component* c = Get();
  // Also false when CallMethod itself returns false.
  return c && mb::CallMethod(c, method);
}

bool ScreenLink::Restart() const {
  mb::Component* c = Get();
  if (!c) return false;
  c->Start();
  return true;
}
