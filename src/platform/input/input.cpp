/*
 * Turns queued input events into one steady snapshot per frame and answers queries from it. The
 * Inject calls append Event records to a queue in a single State object. Input::Poll later clears
 * the previous frame's edges, applies the queue, builds the touch list and advances the smoothed
 * axes, in that order. A touch event that would give a finger a second phase in the same frame
 * goes back into the queue for the next poll. The getters read what the last Poll left, and
 * InitInput installs the system through which the engine drives Poll.
 */
#include "platform/input/input.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <unordered_map>

#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "platform/loop/engine.h"
#include "platform/loop/time.h"

namespace mb {
namespace {

constexpr float kAxisSensitivity = 3.0f;  // per second, towards a pressed key's target
constexpr float kAxisGravity = 3.0f;      // per second, back to 0 when no key is held
constexpr float kStickDeadZone = 0.19f;
constexpr int kMouseButtons = 3;
// Negative, so it cannot equal an id from InjectTouch, which raises negative ids to 0.
constexpr int kMouseFinger = -1000;  // marks mouse-driven touch events until an id is assigned

// Edges build up over all events of one poll: a press and release in the same poll leave down and
// up both true with held false, so a quick tap still shows. Pressing a button that is already held
// raises no second down.
struct Edge {
  bool held = false, down = false, up = false;
  void Set(bool on) {
    if (on && !held) down = true;
    if (!on && held) up = true;
    held = on;
  }
  void ClearEdges() { down = up = false; }
};

struct Event {
  enum class Kind {
    Key,
    MouseMove,
    MouseButton,
    Scroll,
    Touch,
    PlatformTouch,
    PadButton,
    PadAxis,
    ReleaseAll
  } kind;
  // The meaning depends on kind. Platform touches leave it at 0 and carry their id in `platform`,
  // so they cannot be taken for the mouse's marker id.
  int32_t code = 0;      // key, button, axis, or finger id
  int64_t platform = 0;  // platform finger
  bool down = false;
  TouchPhase phase = TouchPhase::Began;
  Vector2 pos{0};
  float value = 0;
};

struct FingerState {
  Touch touch;
  bool changedThisFrame = false;  // a Began/Ended/Canceled already decided this frame's phase
  bool moved = false;
  // Position when the frame began, or where the finger went down if it is new; deltaPosition is
  // measured from here however many moves one poll applies.
  Vector2 frameStart{0};
  // Seconds added up since the last frame in which the finger moved or changed phase; reported as
  // deltaTime.
  float sinceChange = 0;
};

struct AxisState {
  float smoothed = 0;
};

struct State {
  // An entry appears with a key's first event and stays until Reset, so a missing key means it has
  // had no event.
  std::unordered_map<int32_t, Edge> keys;
  std::array<Edge, kMouseButtons> mouse{};
  std::array<Edge, size_t(GamepadButton::Count)> pad{};
  std::array<float, size_t(GamepadAxis::Count)> padAxis{};
  Vector2 mousePos{0};
  // Scroll events add to pendingScroll while the queue is applied; Poll then moves the sum into
  // scroll, which holds for one frame.
  Vector2 scroll{0}, pendingScroll{0};
  bool mouseSeen = false;
  bool anyDown = false;

  std::vector<Event> queue;
  std::map<int, FingerState> fingers;  // by finger id
  // Holds the same ids as `fingers`, which is sorted by id and so cannot give the order of
  // touching down. Both must gain and lose ids together.
  std::vector<int> fingerOrder;        // ids in the order they went down
  std::vector<Touch> touches;          // this frame's list
  std::map<int64_t, int> platformFingers;
  int mouseFinger = -1;  // finger id the mouse drives, -1 when up

  AxisState horizontal, vertical;
  std::set<std::string, std::less<>> reportedNames;
  bool registered = false;
};

// Built on the first call, so events can be queued before InitInput runs.
State& S() {
  static State s;
  return s;
}

// ---------------------------------------------------------------------------------------------
// Reading

const Edge* FindKey(KeyCode key) {
  auto it = S().keys.find(int32_t(key));
  return it == S().keys.end() ? nullptr : &it->second;
}

// The back key also answers to the gamepad's B button.
Edge KeyEdge(KeyCode key) {
  Edge e;
  if (const Edge* k = FindKey(key)) e = *k;
  if (key == KeyCode::Escape) {
    const Edge& b = S().pad[size_t(GamepadButton::B)];
    e.held = e.held || b.held;
    e.down = e.down || b.down;
    e.up = e.up || b.up;
  }
  return e;
}

// The set remembers "what:name", so a bad name polled every frame logs once until Reset clears the
// set. The prefix keeps a key and a button of the same spelling apart.
void ReportUnknown(std::string_view what, std::string_view name) {
  std::string key = std::string(what) + ":" + std::string(name);
  if (S().reportedNames.insert(key).second) {
    Log::Error("input: unknown " + std::string(what) + " \"" + std::string(name) + "\"");
  }
}

KeyCode NamedKey(std::string_view name) {
  KeyCode k = KeyFromName(name);
  if (k == KeyCode::None) ReportUnknown("key", name);
  return k;
}

bool Held(KeyCode k) { return KeyEdge(k).held; }

// Rescales what lies beyond the dead zone to 0 ... 1, so the output grows from 0 at the edge
// instead of jumping to 0.19. For -0.595 the result is -(0.595 - 0.19) / 0.81 = -0.5.
float StickDeadZoned(float v) {
  float a = std::fabs(v);
  if (a < kStickDeadZone) return 0;
  return std::copysign(std::min(1.0f, (a - kStickDeadZone) / (1.0f - kStickDeadZone)), v);
}

enum class AxisId { Horizontal, Vertical, Unknown };

AxisId FindAxis(std::string_view name) {
  if (name == "Horizontal") return AxisId::Horizontal;
  if (name == "Vertical") return AxisId::Vertical;
  ReportUnknown("axis", name);
  return AxisId::Unknown;
}

// Opposite keys held together cancel to 0, which AdvanceAxis treats like no key at all.
float KeyTarget(AxisId axis) {
  bool plus, minus;
  if (axis == AxisId::Horizontal) {
    plus = Held(KeyCode::D) || Held(KeyCode::RightArrow);
    minus = Held(KeyCode::A) || Held(KeyCode::LeftArrow);
  } else {
    plus = Held(KeyCode::W) || Held(KeyCode::UpArrow);
    minus = Held(KeyCode::S) || Held(KeyCode::DownArrow);
  }
  return float(plus) - float(minus);
}

float StickValue(AxisId axis) {
  const auto& a = S().padAxis;
  return StickDeadZoned(axis == AxisId::Horizontal ? a[size_t(GamepadAxis::LeftX)]
                                                   : a[size_t(GamepadAxis::LeftY)]);
}

void AdvanceAxis(AxisState& st, AxisId axis, float dt) {
  float target = KeyTarget(axis);
  if (target != 0) {
    // Reversing snaps through zero, as a game engine's keyboard axis does.
    if (st.smoothed != 0 && math::Sign(st.smoothed) != math::Sign(target)) st.smoothed = 0;
    // With dt 0.1 the step is 0.3: a value of 0.6 with the opposite key held is first set to 0,
    // then reaches -0.3 in the same frame.
    st.smoothed = math::MoveTowards(st.smoothed, target, kAxisSensitivity * dt);
  } else {
    st.smoothed = math::MoveTowards(st.smoothed, 0, kAxisGravity * dt);
  }
}

struct ButtonKeys {
  KeyCode key;
  GamepadButton pad;
};

bool FindButton(std::string_view name, ButtonKeys& out) {
  if (name == "Jump") {
    out = {KeyCode::Space, GamepadButton::A};
  } else if (name == "Submit") {
    out = {KeyCode::Return, GamepadButton::A};
  } else if (name == "Cancel") {
    out = {KeyCode::Escape, GamepadButton::B};
  } else {
    ReportUnknown("button", name);
    return false;
  }
  return true;
}

// Joins key and pad by OR, so either source alone can raise down even while the other is already
// held. For "Cancel" KeyEdge has already merged the B button; joining it again changes nothing.
Edge ButtonEdge(std::string_view name) {
  ButtonKeys b;
  Edge e;
  if (!FindButton(name, b)) return e;
  Edge k = KeyEdge(b.key);
  const Edge& p = S().pad[size_t(b.pad)];
  e.held = k.held || p.held;
  e.down = k.down || p.down;
  e.up = k.up || p.up;
  return e;
}

// ---------------------------------------------------------------------------------------------
// Applying queued events

const SettingDecl kMouseAsTouch{"MouseAsTouch", SettingKind::Bool, "true"};

// With ids 0 and 2 in use this gives 1. A finger that ended this frame is still in the map, so its
// id is not handed out again until BeginFrame has removed it.
int LowestFreeFinger() {
  int id = 0;
  while (S().fingers.count(id)) ++id;
  return id;
}

// Applies one touch event; false when the finger already changed phase this frame (the event
// waits for the next poll).
bool ApplyTouch(int id, TouchPhase phase, const Vector2& pos) {
  State& s = S();
  auto it = s.fingers.find(id);
  const bool live = it != s.fingers.end() && it->second.touch.phase != TouchPhase::Ended &&
                    it->second.touch.phase != TouchPhase::Canceled;
  if (phase == TouchPhase::Began && !live) {
    if (it != s.fingers.end()) return false;  // ended this frame: begins again next frame
    FingerState f;
    f.touch.fingerId = id;
    f.touch.position = pos;
    f.touch.phase = TouchPhase::Began;
    f.frameStart = pos;
    f.changedThisFrame = true;
    s.fingers[id] = f;
    s.fingerOrder.push_back(id);
    return true;
  }
  if (!live) return true;  // nothing to move or end: dropped
  FingerState& f = it->second;
  // Moves wait as well as endings: after a Began, a later move in the same poll would otherwise
  // shift the position that Began reports.
  if (f.changedThisFrame) return false;
  if (phase == TouchPhase::Began || phase == TouchPhase::Moved || phase == TouchPhase::Stationary) {
    if (pos != f.touch.position) f.moved = true;
    f.touch.position = pos;
    return true;
  }
  // Ended or Canceled.
  if (pos != f.touch.position) f.moved = true;
  f.touch.position = pos;
  f.touch.phase = phase;
  f.changedThisFrame = true;
  return true;
}

void ApplyEvents() {
  State& s = S();
  std::vector<Event> events;
  // Taking the queue out first leaves s.queue free to receive the events that must wait.
  events.swap(s.queue);
  std::vector<Event> deferred;
  // Take id 0 getting Began, Ended, Began, Ended from InjectTouch before one poll: the four events
  // are read in four successive frames, one phase each. Without this set a later event could
  // overtake one that is waiting.
  std::set<int> blockedFingers;  // keep a finger's events in order once one is deferred

  for (Event& e : events) {
    switch (e.kind) {
      case Event::Kind::Key:
        s.keys[e.code].Set(e.down);
        break;
      case Event::Kind::MouseMove:
        s.mousePos = e.pos;
        s.mouseSeen = true;
        break;
      case Event::Kind::MouseButton:
        if (e.code >= 0 && e.code < kMouseButtons) s.mouse[size_t(e.code)].Set(e.down);
        break;
      case Event::Kind::Scroll:
        s.pendingScroll += e.pos;
        break;
      case Event::Kind::PadButton:
        s.pad[size_t(e.code)].Set(e.down);
        break;
      case Event::Kind::PadAxis:
        s.padAxis[size_t(e.code)] = e.value;
        break;
      case Event::Kind::ReleaseAll:
        for (auto& [code, k] : s.keys) k.Set(false);
        for (Edge& m : s.mouse) m.Set(false);
        for (Edge& p : s.pad) p.Set(false);
        s.padAxis.fill(0);
        // ApplyTouch with Canceled neither adds nor erases map entries, so this loop may call it
        // while iterating. A finger that began in this same poll gets its cancel next frame
        // instead.
        for (auto& [id, f] : s.fingers) {
          if (blockedFingers.count(id) || !ApplyTouch(id, TouchPhase::Canceled, f.touch.position)) {
            blockedFingers.insert(id);
            Event cancel{Event::Kind::Touch};
            cancel.code = id;
            cancel.phase = TouchPhase::Canceled;
            cancel.pos = f.touch.position;
            deferred.push_back(cancel);
          }
        }
        // Forgetting the mappings makes later moves and releases of fingers still on the surface
        // find no id, so they are dropped until a new Began.
        s.platformFingers.clear();
        s.mouseFinger = -1;
        break;
      case Event::Kind::Touch:
      case Event::Kind::PlatformTouch: {
        int id = e.code;
        if (e.kind == Event::Kind::PlatformTouch || id == kMouseFinger) {
          // Map the source's finger to a stable small id while it is down.
          int* mapped = nullptr;
          if (id == kMouseFinger) {
            mapped = &s.mouseFinger;
          } else {
            auto pf = s.platformFingers.find(e.platform);
            if (pf != s.platformFingers.end()) mapped = &pf->second;
          }
          // A Began for a source that is already mapped keeps its id, and ApplyTouch then treats
          // it as a move.
          if (e.phase == TouchPhase::Began && (!mapped || *mapped < 0)) {
            int fresh = LowestFreeFinger();
            if (id == kMouseFinger) {
              s.mouseFinger = fresh;
            } else {
              s.platformFingers[e.platform] = fresh;
            }
            id = fresh;
          } else if (mapped && *mapped >= 0) {
            id = *mapped;
          } else {
            break;  // a move or release of a finger we never saw go down
          }
          // The mapping goes now even if the ending itself must wait. A platform finger that taps
          // twice within one poll therefore gets id 0 for the first tap and, as 0 is still in the
          // map, id 1 for the second.
          if (e.phase == TouchPhase::Ended || e.phase == TouchPhase::Canceled) {
            if (e.kind == Event::Kind::PlatformTouch) {
              s.platformFingers.erase(e.platform);
            } else {
              s.mouseFinger = -1;
            }
          }
        }
        if (blockedFingers.count(id) || !ApplyTouch(id, e.phase, e.pos)) {
          blockedFingers.insert(id);
          Event kept = e;
          // Stored as a plain touch with its resolved id, because the source's mapping may already
          // be gone or belong to a new touch by the next poll.
          kept.kind = Event::Kind::Touch;
          kept.code = id;
          deferred.push_back(kept);
        }
        break;
      }
    }
  }
  // Events that arrived while the frame was being applied (none today) stay after the deferred.
  deferred.insert(deferred.end(), s.queue.begin(), s.queue.end());
  // Waiting events go ahead of newer ones, which keeps the order in which they arrived.
  s.queue.swap(deferred);
}

// Runs after the queue is applied. Fingers whose phase was not fixed by a Began, Ended or Canceled
// get Moved or Stationary here.
void BuildTouchList(float dt) {
  State& s = S();
  s.touches.clear();
  for (int id : s.fingerOrder) {
    FingerState& f = s.fingers[id];
    if (!f.changedThisFrame) {
      f.touch.phase = f.moved ? TouchPhase::Moved : TouchPhase::Stationary;
    }
    f.touch.deltaPosition = f.touch.position - f.frameStart;
    // The time is reported before it is reset. With frames of 0.02 s, a finger that rests for two
    // frames after a move and then moves again reads 0.02, 0.04, 0.06, and starts over.
    f.sinceChange += dt;
    f.touch.deltaTime = f.sinceChange;
    if (f.moved || f.changedThisFrame) f.sinceChange = 0;
    s.touches.push_back(f.touch);
  }
}

// Start of a poll: edges of the last frame are over; touches that ended are dropped.
void BeginFrame() {
  State& s = S();
  for (auto& [code, k] : s.keys) k.ClearEdges();
  for (Edge& m : s.mouse) m.ClearEdges();
  for (Edge& p : s.pad) p.ClearEdges();
  // One pass over the order for every finger that ended: erasing each from it in turn is
  // quadratic, and a ride may lift hundreds of thousands of fingers in one frame.
  bool anyEnded = false;
  // Ended fingers were kept through the previous frame so that its touch list could show them;
  // their ids become free here.
  for (auto it = s.fingers.begin(); it != s.fingers.end();) {
    TouchPhase ph = it->second.touch.phase;
    if (ph == TouchPhase::Ended || ph == TouchPhase::Canceled) {
      anyEnded = true;
      it = s.fingers.erase(it);
    } else {
      it->second.changedThisFrame = false;
      it->second.moved = false;
      it->second.frameStart = it->second.touch.position;
      ++it;
    }
  }
  if (anyEnded) {
    s.fingerOrder.erase(std::remove_if(s.fingerOrder.begin(), s.fingerOrder.end(),
                                       [&s](int id) { return s.fingers.count(id) == 0; }),
                        s.fingerOrder.end());
  }
  s.scroll = {0, 0};
}

class InputSystem final : public EngineSystem {
 public:
  void PollInput() override { Input::Poll(Time::unscaledDeltaTime()); }
};

void Queue(Event e) { S().queue.push_back(e); }

}  // namespace

// ---------------------------------------------------------------------------------------------

void Input::Poll(float dt) {
  // BeginFrame must come before ApplyEvents or it would wipe the new edges. The axes follow the
  // events because their targets depend on which keys are now held.
  State& s = S();
  BeginFrame();
  ApplyEvents();
  s.scroll += s.pendingScroll;
  s.pendingScroll = {0, 0};
  BuildTouchList(dt);
  AdvanceAxis(s.horizontal, AxisId::Horizontal, dt);
  AdvanceAxis(s.vertical, AxisId::Vertical, dt);
  // Collected once from the down edges of keys, mouse and pad; touches do not count by themselves.
  s.anyDown = false;
  for (auto& [code, k] : s.keys) s.anyDown = s.anyDown || k.down;
  for (Edge& m : s.mouse) s.anyDown = s.anyDown || m.down;
  for (Edge& p : s.pad) s.anyDown = s.anyDown || p.down;
}

void Input::Reset() {
  State& s = S();
  // The registration flag survives because the engine keeps its installed system; clearing it
  // would make the next InitInput install again.
  bool registered = s.registered;
  s = State{};
  s.registered = registered;
}

bool Input::GetKey(KeyCode key) { return KeyEdge(key).held; }
bool Input::GetKeyDown(KeyCode key) { return KeyEdge(key).down; }
bool Input::GetKeyUp(KeyCode key) { return KeyEdge(key).up; }
bool Input::GetKey(std::string_view n) { return GetKey(NamedKey(n)); }
bool Input::GetKeyDown(std::string_view n) { return GetKeyDown(NamedKey(n)); }
bool Input::GetKeyUp(std::string_view n) { return GetKeyUp(NamedKey(n)); }

// Despite the name, held mouse and gamepad buttons count too.
bool Input::anyKey() {
  for (auto& [code, k] : S().keys) {
    if (k.held) return true;
  }
  for (const Edge& m : S().mouse) {
    if (m.held) return true;
  }
  for (const Edge& p : S().pad) {
    if (p.held) return true;
  }
  return false;
}
bool Input::anyKeyDown() { return S().anyDown; }

float Input::GetAxis(std::string_view name) {
  AxisId id = FindAxis(name);
  if (id == AxisId::Unknown) return 0;
  float keys = id == AxisId::Horizontal ? S().horizontal.smoothed : S().vertical.smoothed;
  float stick = StickValue(id);
  // The larger deflection wins and a tie goes to the keys, so a resting stick does not mask them.
  return std::fabs(stick) > std::fabs(keys) ? stick : keys;
}

float Input::GetAxisRaw(std::string_view name) {
  AxisId id = FindAxis(name);
  if (id == AxisId::Unknown) return 0;
  float keys = KeyTarget(id);
  // Here held keys win outright: with D down and the stick half left, the result is 1.
  return keys != 0 ? keys : StickValue(id);
}

bool Input::GetButton(std::string_view b) { return ButtonEdge(b).held; }
bool Input::GetButtonDown(std::string_view b) { return ButtonEdge(b).down; }
bool Input::GetButtonUp(std::string_view b) { return ButtonEdge(b).up; }

bool Input::GetMouseButton(int b) {
  return b >= 0 && b < kMouseButtons && S().mouse[size_t(b)].held;
}
bool Input::GetMouseButtonDown(int b) {
  return b >= 0 && b < kMouseButtons && S().mouse[size_t(b)].down;
}
bool Input::GetMouseButtonUp(int b) {
  return b >= 0 && b < kMouseButtons && S().mouse[size_t(b)].up;
}
Vector3 Input::mousePosition() { return {S().mousePos.x, S().mousePos.y, 0}; }
Vector2 Input::mouseScrollDelta() { return S().scroll; }
// Turns true with the first applied pointer event, not when a device is connected, and stays true
// until Reset.
bool Input::mousePresent() { return S().mouseSeen; }

int Input::touchCount() { return int(S().touches.size()); }
Touch Input::GetTouch(int index) {
  if (index < 0 || index >= touchCount()) {
    Log::Error("input: GetTouch(" + std::to_string(index) + ") with " +
               std::to_string(touchCount()) + " touches");
    // The empty Touch has finger id 0 and phase Began, so it looks like a real touch; callers
    // should check touchCount first.
    return {};
  }
  return S().touches[size_t(index)];
}
// The list is rebuilt in place by the next Poll, so copy it to keep a frame's touches.
const std::vector<Touch>& Input::touches() { return S().touches; }
bool Input::touchSupported() { return true; }

float Input::GetGamepadAxis(GamepadAxis a) {
  return a < GamepadAxis::Count ? S().padAxis[size_t(a)] : 0.0f;
}
bool Input::GetGamepadButton(GamepadButton b) {
  return b < GamepadButton::Count && S().pad[size_t(b)].held;
}

void Input::InjectKey(KeyCode key, bool down) {
  if (key == KeyCode::None) return;
  Event e{Event::Kind::Key};
  e.code = int32_t(key);
  e.down = down;
  Queue(e);
}

// An unknown name is reported by the return value alone, without the log entry that the getters
// make.
bool Input::InjectKey(std::string_view name, bool down) {
  KeyCode k = KeyFromName(name);
  if (k == KeyCode::None) return false;
  InjectKey(k, down);
  return true;
}

void Input::InjectMouseMove(const Vector2& p) {
  Event e{Event::Kind::MouseMove};
  e.pos = p;
  Queue(e);
  // Dragging with the left button moves the mouse's touch (dropped when the button is up).
  if (Input::MouseAsTouch()) {
    Event t{Event::Kind::Touch};
    t.code = kMouseFinger;
    t.phase = TouchPhase::Moved;
    t.pos = p;
    Queue(t);
  }
}

void Input::InjectMouseButton(int button, bool down) {
  // At the latest queued pointer position, else the last applied one.
  Vector2 p = S().mousePos;
  for (const Event& e : S().queue) {
    if (e.kind == Event::Kind::MouseMove) p = e.pos;
  }
  InjectMouseButton(button, down, p);
}

void Input::InjectMouseButton(int button, bool down, const Vector2& p) {
  Event m{Event::Kind::MouseMove};
  m.pos = p;
  // Queued ahead of the button so that mousePosition matches the click, and so that a following
  // press without a position starts from here.
  Queue(m);
  Event e{Event::Kind::MouseButton};
  e.code = button;
  e.down = down;
  Queue(e);
  if (button == 0 && Input::MouseAsTouch()) {
    Event t{Event::Kind::Touch};
    t.code = kMouseFinger;
    t.phase = down ? TouchPhase::Began : TouchPhase::Ended;
    t.pos = p;
    Queue(t);
  }
}

void Input::InjectScroll(const Vector2& steps) {
  Event e{Event::Kind::Scroll};
  e.pos = steps;
  Queue(e);
}

void Input::InjectTouch(int fingerId, TouchPhase phase, const Vector2& p) {
  Event e{Event::Kind::Touch};
  e.code = std::max(0, fingerId);
  e.phase = phase;
  e.pos = p;
  Queue(e);
}

void Input::InjectPlatformTouch(int64_t platformFinger, TouchPhase phase, const Vector2& p) {
  Event e{Event::Kind::PlatformTouch};
  e.platform = platformFinger;
  e.phase = phase;
  e.pos = p;
  Queue(e);
}

void Input::InjectGamepadButton(GamepadButton b, bool down) {
  // ApplyEvents indexes the pad array without a check of its own, so Count and above must be
  // stopped here.
  if (b >= GamepadButton::Count) return;
  Event e{Event::Kind::PadButton};
  e.code = int32_t(b);
  e.down = down;
  Queue(e);
}

void Input::InjectGamepadAxis(GamepadAxis a, float value) {
  if (a >= GamepadAxis::Count) return;
  Event e{Event::Kind::PadAxis};
  e.code = int32_t(a);
  e.value = math::Clamp(value, -1, 1);
  Queue(e);
}

// Queued like other input: presses queued before it are applied first and then released, while
// those queued after it still take hold.
void Input::ReleaseAll() { Queue(Event{Event::Kind::ReleaseAll}); }

bool Input::MouseAsTouch() { return Settings::Bool(kMouseAsTouch); }

// Hands out the same declaration MouseAsTouch reads, so the default is written in one place.
const std::vector<SettingDecl>& InputSettings() {
  static const std::vector<SettingDecl> settings = {kMouseAsTouch};
  return settings;
}

void InitInput() {
  // Static because the engine is given its address and calls it after this function has returned.
  static InputSystem system;
  if (S().registered) return;
  S().registered = true;
  Engine::Get().Install(SystemId::Input, &system);
}

}  // namespace mb
