#include "toast/toast.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/loop/resources.h"
#include "platform/scene/game_object.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "toast/toast_view.h"

namespace {

constexpr float kEdgeOffset = 100;         // canvas units between the screen edge and the panel
constexpr float kHorizontalOffset = 0.5f;  // the placement's own x offset, canvas units
// Seconds: shorter notices were gone before a player had read them at arm's length.
constexpr float kShortestDisplay = 2.0f;

// The panel (root child 0) and its label (panel child 0, child 0) of a toast tree; false with a
// log line naming what is missing.
bool FindParts(mb::GameObject& root, mb::RectTransform*& panel, mb::Text*& label) {
  mb::Transform& t = root.transform();
  mb::Transform* p = t.childCount() > 0 ? t.GetChild(0) : nullptr;
  mb::Transform* content = p && p->childCount() > 0 ? p->GetChild(0) : nullptr;
  mb::Transform* l = content && content->childCount() > 0 ? content->GetChild(0) : nullptr;
  panel = p ? p->gameObject().GetComponent<mb::RectTransform>() : nullptr;
  label = l ? l->gameObject().GetComponent<mb::Text>() : nullptr;
  if (!panel) {
    mb::Log::Error(std::string("toast template '") + Toast::kTemplate +
                   "': child 0 must be a UI panel with a RectTransform");
    return false;
  }
  if (!label) {
    mb::Log::Error(std::string("toast template '") + Toast::kTemplate +
                   "': the panel's child 0 must have a child 0 with a Text");
    return false;
  }
  return true;
}

}  // namespace

float Toast::DisplaySeconds(Time time) {
  float named = 3.0f;
  switch (time) {
    case Time::threeSecond:
      named = 3.0f;
      break;
    case Time::twoSecond:
      named = 2.0f;
      break;
    case Time::oneSecond:
      named = 1.0f;
      break;
    case Time::halfSecond:
      named = 0.5f;
      break;
  }
  return std::max(named, kShortestDisplay);
}

void Toast::ShowMessage(const std::string& msg, Position position, Time time) {
  mb::Log::Info("Toast: " + msg);
  mb::GameObject* message = mb::Resources::Load(kTemplate);
  if (!message) return;  // the loader has said why
  mb::RectTransform* panel = nullptr;
  mb::Text* label = nullptr;
  if (!FindParts(*message, panel, label)) return;
  // Written into the template itself, so the copy made next carries them.
  label->text = msg;
  SetPosition(*panel, position);
  RemoveClone(mb::Instantiate(message), time);
}

void Toast::SetPosition(mb::RectTransform& rect, Position position) {
  if (position == Position::top) {
    rect.setAnchors({0.5f, 1}, {0.5f, 1});
    rect.setAnchoredPosition({kHorizontalOffset, -kEdgeOffset});
  } else {
    rect.setAnchors({0.5f, 0}, {0.5f, 0});
    rect.setAnchoredPosition({kHorizontalOffset, kEdgeOffset});
  }
}

void Toast::RemoveClone(mb::GameObject* clone, Time time) {
  if (!clone) return;
  const float seconds = DisplaySeconds(time);
  if (auto* view = clone->GetComponent<ToastView>()) view->SetLifetime(seconds);
  mb::Destroy(clone, seconds);
}

void RegisterToastTypes() { (void)ToastView::StaticType(); }
