/*
 * Turns the canvases into a list of graphics in draw order, and touches, mouse input and held
 * shortcuts into handler calls on the objects they land on. Drawing runs through the list forwards
 * and hit tests run backwards, so what is drawn last is hit first. A pointer goes through Press,
 * Move and Release, with its event data kept in pointers_ between frames; shortcuts keep theirs in
 * shortcutPointers_ and use Press and Release without Move. Handlers may change the scene at any
 * step, so several loops here work on copies and look things up again.
 */
#include "platform/ui/ui_core.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <set>

#include "platform/core/settings.h"
#include "platform/input/input.h"
#include "platform/loop/time.h"
#include "platform/scene/game_object.h"
#include "platform/ui/button.h"
#include "platform/ui/button_shortcuts.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace mb::detail {

namespace {

constexpr int kMousePointer = -1;
// Applies when no registered event system is active and enabled.
constexpr float kDefaultDragThreshold = 10;  // pixels

// What an object hands down to its children. Walk takes it by value, so a change reaches the
// object's own subtree and never its siblings.
struct WalkState {
  DrawState draw;
  bool blocks = true;
};

// The upright box round the transformed rectangle, so a rotated mask clips to more than its own
// shape: a 100 x 100 square turned by 45 degrees gives a box about 141 wide. There is no divide by
// w, so the matrix must be affine.
Rect ScreenBounds(const Matrix4& m, const Rect& r) {
  Vector2 mn(1e30f), mx(-1e30f);
  const Vector2 corners[4] = {r.min(), {r.xMax(), r.yMin()}, r.max(), {r.xMin(), r.yMax()}};
  for (const Vector2& c : corners) {
    Vector4 p = m * Vector4(c, 0, 1);
    mn = glm::min(mn, Vector2(p));
    mx = glm::max(mx, Vector2(p));
  }
  return Rect::MinMax(mn, mx);
}

// Appends an object's graphics before those of its children, which puts children on top. `visual`
// already holds the object's own transform, but not the scale of a Button on it.
void Walk(Transform& t, const Matrix4& visual, WalkState st, std::vector<DrawItem>& out) {
  GameObject& go = t.gameObject();
  RectTransform* rt = go.GetComponent<RectTransform>();
  if (!rt) return;  // a non-UI object ends the UI below it
  Matrix4 m = visual;
  bool mask = false;
  // State is gathered in a pass of its own before any graphic is emitted, so a group or button
  // affects the object's graphics wherever it stands in the component list.
  for (const auto& c : go.components()) {
    if (c->state().destroyed || !c->enabled()) continue;
    if (auto* g = ComponentCast<CanvasGroup>(c.get())) {
      // Nested groups multiply: 0.5 inside 0.5 draws at 0.25.
      st.draw.multiply.a *= std::clamp(g->alpha, 0.0f, 1.0f);
      // Once a group above lets touches through, a group further down cannot block them again.
      st.blocks = st.blocks && g->blocksRaycasts;
    } else if (auto* b = ComponentCast<Button>(c.get())) {
      Color tint = b->CurrentTint();
      Color& mul = st.draw.multiply;
      mul = {mul.r * tint.r, mul.g * tint.g, mul.b * tint.b, mul.a * tint.a};
      float s = b->CurrentScale();
      if (s != 1) m = m * glm::scale(Matrix4(1), Vector3(s, s, 1));  // about the pivot
    } else if (ComponentCast<RectMask2D>(c.get())) {
      mask = true;
    }
  }
  st.draw.toScreen = m;
  for (const auto& c : go.components()) {
    if (c->state().destroyed || !c->enabled()) continue;
    if (auto* g = ComponentCast<Graphic>(c.get())) out.push_back({g, st.draw, st.blocks});
  }
  // Narrowed after the object's own graphics were emitted, so a mask clips its descendants but not
  // itself. Nested masks leave their common part.
  if (mask) st.draw.clip = st.draw.clip.Intersect(ScreenBounds(m, rt->rect()));
  for (Transform* child : t.children()) {
    if (!child->gameObject().activeSelf()) continue;
    // Built from the local transform instead of the child's world matrix, because only `m` carries
    // the button scales applied further up.
    Matrix4 local = math::TRS(child->localPosition(), child->localRotation(), child->localScale());
    Walk(*child, m * local, st, out);
  }
}

template <class H>
bool HasHandler(const GameObject& go) {
  for (const auto& c : go.components()) {
    // A disabled handler does not count, so the search in FindHandler goes on to the parents.
    if (!c->state().destroyed && c->isActiveAndEnabled() && ComponentCast<H>(c.get())) return true;
  }
  return false;
}

// The nearest object from `start` upwards with a live handler of kind H.
template <class H>
GameObject* FindHandler(GameObject* start) {
  // A null start, as when a hit test finds nothing, skips the loop and gives null.
  for (Transform* t = start ? &start->transform() : nullptr; t; t = t->parent()) {
    if (HasHandler<H>(t->gameObject())) return &t->gameObject();
  }
  return nullptr;
}

// Calls every live handler of kind H on `go` (a handler may destroy components or the object).
template <class H, class F>
void Execute(GameObject* go, F&& call) {
  if (!go || !go->activeInHierarchy()) return;
  // Collected before the first call, since a handler that adds or removes components would upset a
  // loop over the object's own list.
  std::vector<Ref<Component>> handlers;
  for (const auto& c : go->components()) {
    if (ComponentCast<H>(c.get())) handlers.emplace_back(c.get());
  }
  // The handlers may move, hide or destroy graphics, so the shared hit list must not outlive this
  // point. With nothing to call it stays usable.
  if (!handlers.empty()) UICore::Get().InvalidateHits();
  for (const Ref<Component>& h : handlers) {
    Component* c = h.get();
    // Tested just before each call: an earlier handler in the same round may have destroyed,
    // disabled or enabled this one.
    if (!c || c->state().destroyed || !c->isActiveAndEnabled()) continue;
    call(*ComponentCast<H>(c));
  }
}

// The first active event system in order of registration decides.
float DragThreshold() {
  for (EventSystem* e : UICore::Get().eventSystems()) {
    if (e->isActiveAndEnabled()) return e->pixelDragThreshold;
  }
  return kDefaultDragThreshold;
}

}  // namespace

UICore& UICore::Get() {
  static UICore core;
  return core;
}

void UICore::AddCanvas(Canvas* c) {
  if (std::find(canvases_.begin(), canvases_.end(), c) == canvases_.end()) canvases_.push_back(c);
}
void UICore::RemoveCanvas(Canvas* c) {
  canvases_.erase(std::remove(canvases_.begin(), canvases_.end(), c), canvases_.end());
}
void UICore::AddEventSystem(EventSystem* e) {
  if (std::find(eventSystems_.begin(), eventSystems_.end(), e) == eventSystems_.end()) {
    eventSystems_.push_back(e);
  }
}
void UICore::RemoveEventSystem(EventSystem* e) {
  eventSystems_.erase(std::remove(eventSystems_.begin(), eventSystems_.end(), e),
                      eventSystems_.end());
}

void UICore::AddShortcuts(ButtonShortcuts* s) {
  if (std::find(shortcuts_.begin(), shortcuts_.end(), s) == shortcuts_.end()) {
    shortcuts_.push_back(s);
  }
  // An input already down when the shortcuts appear (the back key that opened this dialog) is
  // not a fresh press for them.
  for (size_t i = 0; i < s->shortcuts.size(); ++i) {
    // This holds back shortcuts with pressOnKeyDown until their input has been seen up once; the
    // others press while held regardless.
    if (s->IsHeld(i)) shortcutsHeldBefore_.insert({s, i});
  }
}
// With `release`, presses in progress end as canceled, so the button gets its pointer up but no
// click. Without it they are dropped and no handler hears of it.
void UICore::RemoveShortcuts(ButtonShortcuts* s, bool release) {
  shortcuts_.erase(std::remove(shortcuts_.begin(), shortcuts_.end(), s), shortcuts_.end());
  for (auto it = shortcutsHeldBefore_.begin(); it != shortcutsHeldBefore_.end();) {
    it = it->first == s ? shortcutsHeldBefore_.erase(it) : std::next(it);
  }
  for (auto it = shortcutPointers_.begin(); it != shortcutPointers_.end();) {
    if (it->first.first == s) {
      if (release) Release(it->second, true);
      it = shortcutPointers_.erase(it);
    } else {
      ++it;
    }
  }
}

void UICore::LayoutAll() {
  for (Canvas* c : Canvas::RootCanvases()) {
    if (auto* rt = c->GetComponent<RectTransform>()) rt->ApplyLayout();
  }
}

// Replaces the contents of `out`. The items point straight at graphics, so the list must be used
// before any of those objects can be destroyed.
void UICore::CollectDrawItems(std::vector<DrawItem>& out) const {
  out.clear();
  for (Canvas* c : Canvas::RootCanvases()) {
    Transform& t = c->transform();
    Walk(t, t.localToWorldMatrix(), WalkState{}, out);
  }
}

void UICore::BuildMesh(UIMesh& mesh) const {
  std::vector<DrawItem> items;
  CollectDrawItems(items);
  mesh.Clear();
  for (DrawItem& item : items) item.graphic->Populate(mesh, item.state);
}

// --- Pointers ---

GameObject* UICore::HitTop(const Vector2& screenPoint) {
  // Outside ProcessPointers nothing is cached, and the scene is tested as it stands.
  if (!hitCaching_) return EventSystem::RaycastTop(screenPoint);
  if (!hitItemsValid_) {
    CollectDrawItems(hitItems_);
    hitItemsValid_ = true;
  }
  // The same test as EventSystem::RaycastTop.
  for (auto it = hitItems_.rbegin(); it != hitItems_.rend(); ++it) {
    Graphic* g = it->graphic;
    // A graphic that ignores touches is passed over, and the search goes on to whatever lies
    // beneath it.
    if (!g->raycastTarget || !it->blocksRaycasts) continue;
    if (!it->state.clip.Contains(screenPoint)) continue;
    if (g->Raycast(screenPoint)) return &g->gameObject();
  }
  return nullptr;
}

// Calls no handlers: objects that are pressed at this moment get neither a pointer up nor an end
// of drag.
void UICore::ForgetPointers() {
  pointers_.clear();
  shortcutPointers_.clear();
  shortcutsHeldBefore_.clear();
}

void UICore::Press(Pointer& p) {
  PointerEventData& e = p.data;
  if (guiCoversPoint && guiCoversPoint(e.position)) {
    // The blocked pointer keeps its entry, so its later moves and its release are swallowed too,
    // even if it slides off the GUI onto a button.
    p.blocked = true;
    return;
  }
  GameObject* hit = HitTop(e.position);
  e.pointerEnter = hit;
  GameObject* down = FindHandler<IPointerDownHandler>(hit);
  // A pointer down handler anywhere up the chain wins over a nearer click handler. PressTargetFrom
  // repeats this choice for shortcuts, and the two must stay in step.
  GameObject* press = down ? down : FindHandler<IPointerClickHandler>(hit);
  if (press && pressGate && !pressGate(e.pointerId, *press)) {
    p.blocked = true;
    return;
  }
  // Pressing anything other than the selection clears it; a button selects itself on press.
  if (press != selected.get()) selected = nullptr;
  e.pointerPress = press;
  // Looked up apart from the press target, so one finger can press a button and still drag the
  // ScrollRect around it.
  e.pointerDrag = FindHandler<IDragHandler>(hit);
  e.eligibleForClick = true;
  e.dragging = false;
  e.pressPosition = e.position;
  e.pressTime = Time::unscaledTime();
  // Runs on each press that has a drag target, before it is known whether a drag will follow, and
  // ahead of the pointer down.
  if (GameObject* drag = e.pointerDrag.get()) {
    Execute<IInitializePotentialDragHandler>(drag,
                                             [&](auto& h) { h.OnInitializePotentialDrag(e); });
  }
  Execute<IPointerDownHandler>(down, [&](auto& h) { h.OnPointerDown(e); });
}

void UICore::Move(Pointer& p, const Vector2& position, const Vector2& delta) {
  PointerEventData& e = p.data;
  // Kept current even for a blocked pointer, as the mouse's next delta is measured from it.
  e.position = position;
  e.delta = delta;
  if (p.blocked) return;
  GameObject* drag = e.pointerDrag.get();
  if (!drag) return;
  // Measured from the press point, not per frame: with a threshold of 10, moving 6 pixels and then
  // 5 more the same way starts the drag on the second move. From then on the press can no longer
  // click, even if the finger returns.
  if (!e.dragging && glm::length(position - e.pressPosition) >= DragThreshold()) {
    e.dragging = true;
    e.eligibleForClick = false;
    Execute<IBeginDragHandler>(drag, [&](auto& h) { h.OnBeginDrag(e); });
  }
  // The frame that begins a drag also delivers its first OnDrag, with that frame's delta and not
  // the whole distance since the press.
  if (e.dragging && delta != Vector2(0)) {
    Execute<IDragHandler>(drag, [&](auto& h) { h.OnDrag(e); });
  }
}

void UICore::Release(Pointer& p, bool canceled) {
  PointerEventData& e = p.data;
  if (p.blocked) return;
  e.canceled = canceled;
  GameObject* press = e.pointerPress.get();
  // Goes to the object that took the press, wherever the pointer is now. The order is pointer up,
  // click, end of drag.
  Execute<IPointerUpHandler>(press, [&](auto& h) { h.OnPointerUp(e); });
  if (!canceled && e.eligibleForClick && press) {
    // Hit again after the pointer up handlers, which may have changed what lies here. The click
    // needs the very object that was pressed, so sliding off a button before lifting cancels it.
    GameObject* over = FindHandler<IPointerClickHandler>(HitTop(e.position));
    if (over == press) Execute<IPointerClickHandler>(over, [&](auto& h) { h.OnPointerClick(e); });
  }
  if (e.dragging) {
    Execute<IEndDragHandler>(e.pointerDrag.get(), [&](auto& h) { h.OnEndDrag(e); });
    e.dragging = false;
  }
}

void UICore::Scroll(const Vector2& position, const Vector2& steps) {
  if (guiCoversPoint && guiCoversPoint(position)) return;
  GameObject* target = FindHandler<IScrollHandler>(HitTop(position));
  // The wheel has no press, so the event lives for this call alone, and its delta holds wheel
  // steps instead of pixels.
  PointerEventData e;
  e.pointerId = kMousePointer;
  e.position = position;
  e.delta = steps;
  Execute<IScrollHandler>(target, [&](auto& h) { h.OnScroll(e); });
}

void UICore::ProcessPointers() {
  // Hit tests share one collection of the draw items for this call only: after it, objects
  // may go away.
  struct HitScope {
    UICore& core;
    explicit HitScope(UICore& c) : core(c) {
      core.hitCaching_ = true;
      core.hitItemsValid_ = false;
    }
    ~HitScope() {
      core.hitCaching_ = false;
      core.hitItemsValid_ = false;
      core.hitItems_.clear();
    }
  } hitScope(*this);
  // Ids reported this frame. The loop at the end cancels the pointers that are missing from it.
  std::set<int> seen;
  auto begin = [&](int id, const Vector2& pos) {
    if (auto it = pointers_.find(id); it != pointers_.end()) {
      Release(it->second, true);  // a lost end: the old press still gets its release
      pointers_.erase(it);
    }
    Pointer& p = pointers_[id];
    p.data.pointerId = id;
    p.data.position = pos;
    Press(p);
  };
  auto end = [&](int id, const Vector2& pos, const Vector2& delta, bool canceled) {
    auto it = pointers_.find(id);
    if (it == pointers_.end()) return;
    // The last motion counts before the release: with a threshold of 10, a finger that lifts 12
    // pixels from its press point ends a drag and does not click.
    Move(it->second, pos, delta);
    Release(it->second, canceled);
    pointers_.erase(id);
  };
  auto move = [&](int id, const Vector2& pos, const Vector2& delta) {
    if (auto it = pointers_.find(id); it != pointers_.end()) Move(it->second, pos, delta);
  };

  // A copy: handlers may run anything, even code that injects input.
  const std::vector<Touch> touches = Input::touches();
  for (const Touch& t : touches) {
    seen.insert(t.fingerId);
    switch (t.phase) {
      case TouchPhase::Began:
        begin(t.fingerId, t.position);
        break;
      case TouchPhase::Moved:
      case TouchPhase::Stationary:
        move(t.fingerId, t.position, t.deltaPosition);
        break;
      case TouchPhase::Ended:
      case TouchPhase::Canceled:
        end(t.fingerId, t.position, t.deltaPosition, t.phase == TouchPhase::Canceled);
        break;
    }
  }

  // The mouse, when it is not already driving a touch.
  const bool mouseIsTouch = Input::MouseAsTouch();
  if (!mouseIsTouch && Input::mousePresent()) {
    // The frame of the button's release counts as seen, or the press could be taken for a vanished
    // one.
    if (Input::GetMouseButton(0) || Input::GetMouseButtonUp(0)) seen.insert(kMousePointer);
    Vector2 pos(Input::mousePosition());
    if (Input::GetMouseButtonDown(0)) {
      begin(kMousePointer, pos);
    } else if (Input::GetMouseButtonUp(0)) {
      auto it = pointers_.find(kMousePointer);
      // The mouse's motion is derived from the position stored at its last event.
      Vector2 delta = it != pointers_.end() ? pos - it->second.data.position : Vector2(0);
      end(kMousePointer, pos, delta, false);
    } else if (Input::GetMouseButton(0)) {
      auto it = pointers_.find(kMousePointer);
      if (it != pointers_.end()) move(kMousePointer, pos, pos - it->second.data.position);
    }
  }
  if (Input::mouseScrollDelta() != Vector2(0)) {
    Scroll(Vector2(Input::mousePosition()), Input::mouseScrollDelta());
  }

  // Fingers that vanished without an end (input reset, focus lost) still release their press.
  for (auto it = pointers_.begin(); it != pointers_.end();) {
    if (!seen.count(it->first)) {
      // Canceled, so the object gets its pointer up without a click.
      Release(it->second, true);
      it = pointers_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace mb::detail

namespace mb::detail {

namespace {

// The object a finger landing on `go` would press.
GameObject* PressTargetFrom(GameObject* go) {
  if (GameObject* down = FindHandler<IPointerDownHandler>(go)) return down;
  return FindHandler<IPointerClickHandler>(go);
}

Vector2 ScreenCentre(GameObject& go) {
  RectTransform* rt = go.GetComponent<RectTransform>();
  // Without a RectTransform, the x and y of the world position stand in for screen pixels.
  return rt ? rt->ScreenRect().center() : Vector2(go.transform().position());
}

}  // namespace

// Plays each held shortcut as a finger on the centre of its button: Press when the input goes
// down, Release with a possible click when it comes up.
void UICore::ProcessShortcuts() {
  // A copy: handlers may enable or disable shortcut components.
  const std::vector<ButtonShortcuts*> live = shortcuts_;
  for (ButtonShortcuts* s : live) {
    // A handler called for an earlier entry may have removed this one, and the copied pointer must
    // not be followed then.
    if (std::find(shortcuts_.begin(), shortcuts_.end(), s) == shortcuts_.end()) continue;
    for (size_t i = 0; i < s->shortcuts.size(); ++i) {
      const bool held = s->IsHeld(i);
      const auto key = std::make_pair(static_cast<const ButtonShortcuts*>(s), i);
      // Read before the set is updated, so it tells of the previous pass.
      const bool heldBefore = shortcutsHeldBefore_.count(key) > 0;
      if (held) {
        shortcutsHeldBefore_.insert(key);
      } else {
        shortcutsHeldBefore_.erase(key);
      }
      if (auto it = shortcutPointers_.find(key); it != shortcutPointers_.end()) {
        GameObject* pressed = it->second.data.pointerPress.get();
        if (!pressed || !pressed->activeInHierarchy()) {
          // Hidden or gone: it dropped the press itself, as it does for a finger.
          shortcutPointers_.erase(it);
        } else if (!held) {
          // Copied and erased first, because the handlers Release calls may disable the shortcuts,
          // and RemoveShortcuts would then erase this same entry.
          Pointer p = it->second;
          shortcutPointers_.erase(it);
          // The button may have moved since the press, so the click is tested at its present
          // centre. Setting the position directly, without Move, keeps this from starting a drag.
          p.data.position = ScreenCentre(*pressed);
          Release(p, false);
          continue;
        } else {
          continue;
        }
      }
      // With pressOnKeyDown an input held since an earlier pass does nothing. Without it, a held
      // input presses as soon as the button can be reached.
      if (!held || (heldBefore && s->shortcuts[i].pressOnKeyDown)) continue;
      GameObject* target = GameObject::Find(s->shortcuts[i].button);
      GameObject* want = target ? PressTargetFrom(target) : nullptr;
      if (!want) continue;
      // Pressed only where a finger could press it: the target is what lies on top there.
      const Vector2 centre = ScreenCentre(*target);
      if (guiCoversPoint && guiCoversPoint(centre)) continue;
      // Press targets are compared, not the objects hit, since the topmost graphic may be a label
      // inside the button.
      if (PressTargetFrom(EventSystem::RaycastTop(centre)) != want) continue;
      Pointer& p = shortcutPointers_[key];
      // Each press gets a fresh id, counting down.
      p.data.pointerId = nextShortcutPointerId_--;
      p.data.position = centre;
      Press(p);
    }
  }
}

}  // namespace mb::detail
