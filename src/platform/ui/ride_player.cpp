#include "platform/ui/ride_player.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/screen.h"
#include "platform/input/input.h"
#include "platform/loop/engine.h"
#include "platform/loop/outcome.h"
#include "platform/loop/time.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/game_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/imgui/gui.h"
#include "platform/ui/rect_transform.h"

namespace mb {

namespace {

using Json = nlohmann::json;

// Ride fingers stay clear of the ids real touches get (the lowest free ones).
constexpr int kFirstRideFinger = 100;
// Far past any screen, pixels; keeps a tap finite in float.
constexpr float kMaxTapPixels = 1e6f;
// Before any input poll of the tick (Input polls at -1000).

enum class Kind { Press, Release, Click, Key, Tap, KeyDown, KeyUp };

struct Event {
  double t = 0;
  Kind kind = Kind::Tap;
  std::string name;  // UI object (press, release, click) or key name
  KeyCode key = KeyCode::None;
  Vector2 point{0};
  size_t index = 0;  // position in the file
  std::string Describe() const {
    static const char* kNames[] = {"press", "release", "click", "key", "tap", "keydown", "keyup"};
    std::string what = kNames[int(kind)];
    // Tap coordinates are cut to whole pixels for the message. The limit ParseEvent sets on their
    // magnitude keeps the conversion to int in range.
    std::string arg = kind == Kind::Tap ? "[" + std::to_string(int(point.x)) + ", " +
                                              std::to_string(int(point.y)) + "]"
                                        : "\"" + name + "\"";
    char t[32];
    std::snprintf(t, sizeof t, "%g", this->t);
    return "ride event " + std::to_string(index) + " (t " + t + ", " + what + " " + arg + ")";
  }
};

struct Ride {
  std::string label;
  std::vector<Event> events;
  size_t next = 0;
  int nextFinger = kFirstRideFinger;
  std::map<std::string, std::pair<int, Vector2>> held;  // UI name -> finger, where it pressed
  std::vector<std::string> errors;                      // the first kListedErrors, in play order
  int64_t errorsNotListed = 0;                          // counted past the list
  int played = 0;
  bool loaded = false;
  double start = 0;  // unscaled seconds of the ride's t 0
};

Ride& R() {
  static Ride r;
  return r;
}

class RideSystem final : public EngineSystem {
 public:
  void PollInput() override { RidePlayer::Update(Time::unscaledTime()); }
};
RideSystem& System() {
  static RideSystem s;
  return s;
}

// A ride of a million missed events must not grow the outcome line and the memory with it: the
// first errors say what went wrong, the rest are only counted.
constexpr size_t kListedErrors = 100;

void Fail(const Event& e, const std::string& why) {
  Ride& r = R();
  if (r.errors.size() >= kListedErrors) {
    if (r.errorsNotListed++ == 0) {
      Log::Error("ride " + r.label + ": more than " + std::to_string(kListedErrors) +
                 " ride errors; the rest are counted in the outcome's ride_errors_not_listed");
    }
    return;
  }
  std::string line = e.Describe() + ": " + why;
  Log::Error(line);
  r.errors.push_back(line);
}

// Where the main camera shows the centre of what `object` draws (its meshes and its children's),
// in pixels; false when it draws nothing or no camera shows it in front of itself.
bool WorldObjectOnScreen(const GameObject& object, Vector2& point) {
  Camera* camera = Camera::main();
  if (!camera) return false;
  bool any = false;
  Vector3 lo{0}, hi{0};
  for (MeshRenderer* r : object.GetComponentsInChildren<MeshRenderer>()) {
    if (!r->mesh()) continue;
    const Bounds b = r->worldBounds();
    // The first box seeds the bounds. Growing them from the zero vectors would pull the world
    // origin into every result.
    lo = any ? glm::min(lo, b.min()) : b.min();
    hi = any ? glm::max(hi, b.max()) : b.max();
    any = true;
  }
  if (!any) return false;
  // This is the centre of the combined box, so it can fall where none of the meshes has a surface.
  const Vector3 p = camera->WorldToScreenPoint((lo + hi) * 0.5f);
  if (p.z <= 0) return false;
  point = {p.x, p.y};
  return true;
}

// The screen point a finger aims at for NAME: the centre of the active UI object, of a GUI
// button with that label, or of a 3D object as the main camera shows it.
bool Target(const Event& e, Vector2& point) {
  // A GameObject with this name takes precedence; GUI buttons are searched only when none is
  // found.
  if (GameObject* go = GameObject::Find(e.name)) {
    auto* rt = go->GetComponent<RectTransform>();
    if (!rt || !rt->rootCanvas()) {
      // The 3D route is open only to objects without a RectTransform. One that has a RectTransform
      // but no canvas above it fails here even if it has meshes.
      if (rt || !WorldObjectOnScreen(*go, point)) {
        Fail(e, "'" + e.name + "' is neither a UI object on a canvas nor a 3D object in view");
        return false;
      }
    } else {
      point = rt->ScreenRect().center();
    }
    // Valid positions run from 0 up to, but not including, the screen size: on a screen 800 wide,
    // x = 800 is already off.
    if (point.x < 0 || point.y < 0 || point.x >= float(Screen::width()) ||
        point.y >= float(Screen::height())) {
      Fail(e, "the centre of '" + e.name + "' is off the screen");
      return false;
    }
    return true;
  }
  // The list holds what the last GUI pass drew, so a button can be found only after it has been
  // drawn. The first one with a matching label wins.
  for (const GUI::Drawn& d : GUI::LastFrame()) {
    if (d.kind == GUI::Drawn::Kind::Button && d.text == e.name) {
      Vector2 c = d.rect.center();
      // GUI rectangles count y downwards and touches count it upwards: on a screen 1000 high, a
      // button centre at y = 100 is touched at 900.
      point = {c.x, float(Screen::height()) - c.y};
      return true;
    }
  }
  Fail(e, "no active UI object named '" + e.name + "'");
  return false;
}

// An event that cannot be carried out returns early from its case, so it is not counted as played.
void Play(const Event& e) {
  Ride& r = R();
  switch (e.kind) {
    case Kind::Press: {
      Vector2 p;
      if (!Target(e, p)) return;
      // Held fingers are filed by object name, so a second press of the same name would overwrite
      // the first finger's entry and leave that finger with no way to be released.
      if (r.held.count(e.name)) {
        Fail(e, "'" + e.name + "' is already held by the ride");
        return;
      }
      int finger = r.nextFinger++;
      Input::InjectTouch(finger, TouchPhase::Began, p);
      r.held[e.name] = {finger, p};
      break;
    }
    case Kind::Release: {
      auto it = r.held.find(e.name);
      if (it == r.held.end()) {
        Fail(e, "'" + e.name + "' was not pressed by the ride");
        return;
      }
      // The finger comes up where the object is now (or where it pressed, if it is gone:
      // the release still goes to what it pressed).
      Vector2 p = it->second.second;
      // A vanished object is reported as an error, yet the finger still goes up and the event
      // still counts as played. Otherwise the touch would stay down for the rest of the ride.
      if (GameObject* go = GameObject::Find(e.name)) {
        if (auto* rt = go->GetComponent<RectTransform>()) p = rt->ScreenRect().center();
      } else {
        Fail(e, "no active UI object named '" + e.name + "' (its finger is lifted anyway)");
      }
      Input::InjectTouch(it->second.first, TouchPhase::Ended, p);
      // Forgetting the name lets a later event press the same object again.
      r.held.erase(it);
      break;
    }
    case Kind::Click:
    case Kind::Tap: {
      Vector2 p = e.point;
      // A click looks up its object, while a tap uses the pixel from the file as it stands, with
      // no check against the screen.
      if (e.kind == Kind::Click && !Target(e, p)) return;
      int finger = r.nextFinger++;
      // Input spreads a touch that begins and ends between two polls over two frames.
      Input::InjectTouch(finger, TouchPhase::Began, p);
      Input::InjectTouch(finger, TouchPhase::Ended, p);
      break;
    }
    case Kind::Key:
      Input::InjectKey(e.key, true);
      Input::InjectKey(e.key, false);
      break;
    // Leaves the key down until a keyup event for it; unlike fingers, held keys are not tracked by
    // the ride.
    case Kind::KeyDown:
      Input::InjectKey(e.key, true);
      break;
    case Kind::KeyUp:
      Input::InjectKey(e.key, false);
      break;
  }
  ++r.played;
}

// Checks one entry and fills out. On failure, why begins with the path of the offending member,
// such as /events/3/t, and out may be partly filled, so the caller must discard it.
bool ParseEvent(const Json& j, size_t index, Event& out, std::string& why) {
  const std::string at = "/events/" + std::to_string(index);
  if (!j.is_object()) {
    why = at + ": expected an object {\"t\": seconds, \"<action>\": ...}";
    return false;
  }
  static const std::pair<const char*, Kind> kActions[] = {
      {"press", Kind::Press}, {"release", Kind::Release}, {"click", Kind::Click},
      {"key", Kind::Key},     {"tap", Kind::Tap},         {"keydown", Kind::KeyDown},
      {"keyup", Kind::KeyUp}};
  bool haveT = false;
  int actions = 0;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& k = it.key();
    const Json& v = it.value();
    if (k == "t") {
      if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < 0) {
        why = at + "/t: expected seconds, a number of 0 or more";
        return false;
      }
      out.t = v.get<double>();
      haveT = true;
      continue;
    }
    const Kind* kind = nullptr;
    for (const auto& a : kActions) {
      if (k == a.first) kind = &a.second;
    }
    // Unknown members are refused, so a misspelt action is reported instead of being silently
    // dropped.
    if (!kind) {
      why = at + "/" + k +
            ": unknown member; expected t and one of press, release, click, key, "
            "tap, keydown, keyup";
      return false;
    }
    // Only counted here. With two actions the later one overwrites the kind, but the check after
    // the loop then rejects the entry.
    ++actions;
    out.kind = *kind;
    if (out.kind == Kind::Tap) {
      auto pixel = [](const Json& n) {
        return n.is_number() && std::fabs(n.get<double>()) <= double(kMaxTapPixels);
      };
      if (!v.is_array() || v.size() != 2 || !pixel(v[0]) || !pixel(v[1])) {
        why = at + "/tap: expected [x, y] in pixels (magnitude at most 1e6)";
        return false;
      }
      out.point = {v[0].get<float>(), v[1].get<float>()};
      continue;
    }
    if (!v.is_string() || v.get<std::string>().empty()) {
      bool isKey = out.kind == Kind::Key || out.kind == Kind::KeyDown || out.kind == Kind::KeyUp;
      why = at + "/" + k + ": expected " + (isKey ? "a key name" : "the name of a UI object");
      return false;
    }
    out.name = v.get<std::string>();
    if (out.kind == Kind::Key || out.kind == Kind::KeyDown || out.kind == Kind::KeyUp) {
      // Resolved at load time, so a wrong key name rejects the ride before anything plays.
      out.key = KeyFromName(out.name);
      if (out.key == KeyCode::None) {
        why = at + "/" + k + ": no key is named '" + Log::Escape(out.name) +
              "' (use SDL's key names)";
        return false;
      }
    }
  }
  if (!haveT) {
    why = at + ": missing \"t\" (seconds since start)";
    return false;
  }
  if (actions != 1) {
    why = at + ": expected exactly one of press, release, click, key, tap, keydown, keyup";
    return false;
  }
  out.index = index;
  return true;
}

}  // namespace

bool RidePlayer::LoadFromText(const std::string& text, const std::string& label,
                              std::string& error) {
  Json doc = Json::parse(text, nullptr, false);
  if (doc.is_discarded()) {
    error = "ride " + label + ": not valid JSON";
    return false;
  }
  if (!doc.is_object() || !doc.contains("events") || !doc["events"].is_array()) {
    error = "ride " + label + ": expected {\"events\": [...]}";
    return false;
  }
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    if (it.key() != "events" && it.key() != "description") {
      error = "ride " + label + ": /" + it.key() +
              ": unknown member; expected events (and description)";
      return false;
    }
  }
  std::vector<Event> events;
  const Json& list = doc["events"];
  for (size_t i = 0; i < list.size(); ++i) {
    Event e;
    std::string why;
    if (!ParseEvent(list[i], i, e, why)) {
      error = "ride " + label + ": " + why;
      return false;
    }
    events.push_back(std::move(e));
  }
  std::stable_sort(events.begin(), events.end(),
                   [](const Event& a, const Event& b) { return a.t < b.t; });

  Stop();
  Ride& r = R();
  r.label = label;
  r.events = std::move(events);
  r.loaded = true;
  Outcome::AddProvider("ride_errors", [](nlohmann::json& out) {
    out["ride_errors"] = R().errors;
    if (R().errorsNotListed > 0) out["ride_errors_not_listed"] = R().errorsNotListed;
    out["ride_events_played"] = R().played;
  });
  return true;
}

bool RidePlayer::Append(double seconds, const std::string& action, const std::string& name,
                        std::string& error) {
  Ride& r = R();
  if (!r.loaded) {
    error = "ride: no ride is loaded to append to";
    return false;
  }
  Event e;
  if (action == "press") {
    e.kind = Kind::Press;
  } else if (action == "release") {
    e.kind = Kind::Release;
  } else {
    error = "ride " + r.label + ": cannot append '" + Log::Escape(action) +
            "' (expected press or release)";
    return false;
  }
  if (name.empty()) {
    error = "ride " + r.label + ": an appended event needs the name of a UI object";
    return false;
  }
  // Never before what has already played: the ride keeps the order it was played in.
  const double last = r.next > 0 ? r.events[r.next - 1].t : 0.0;
  // If the last event played was at 2.5, an append at 2.0 is refused, while one at 2.5 is accepted
  // and plays at the next Update.
  if (!std::isfinite(seconds) || seconds < 0 || seconds < last) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%g is before the last played event's %g or not a time", seconds,
                  last);
    error = "ride " + r.label + ": cannot append at t " + buf;
    return false;
  }
  e.t = seconds;
  e.name = name;
  // Continues the numbering after the events already there, so an appended event's index is the
  // list size at that time, not its place in the sorted list.
  e.index = r.events.size();
  // After every event due at that time, so that it plays after them in the same frame.
  auto at = std::upper_bound(r.events.begin() + long(r.next), r.events.end(), seconds,
                             [](double t, const Event& x) { return t < x.t; });
  r.events.insert(at, std::move(e));
  return true;
}

// Writes the events in play order, in the form LoadFromText accepts. Played events are included,
// and the names go through dump so that quotes in them are escaped.
std::string RidePlayer::ToJson(const std::string& description) {
  static const char* kNames[] = {"press", "release", "click", "key", "tap", "keydown", "keyup"};
  // One event a line, time first: recorded rides stay readable and diff well.
  std::string out = "{\"description\": " + Json(description).dump() + ",\n \"events\": [";
  const auto& events = R().events;
  for (size_t i = 0; i < events.size(); ++i) {
    const Event& e = events[i];
    // The braces build a two-element array, the [x, y] form that ParseEvent expects for a tap.
    Json arg = e.kind == Kind::Tap ? Json{e.point.x, e.point.y} : Json(e.name);
    out += std::string(i ? ",\n  " : "\n  ") + "{\"t\": " + Json(e.t).dump() + ", \"" +
           kNames[int(e.kind)] + "\": " + arg.dump() + "}";
  }
  out += "\n]}\n";
  return out;
}

// The path also serves as the ride's label, so later error messages name the file.
bool RidePlayer::Load(const std::string& path, std::string& error) {
  std::string why;
  auto text = Paths::ReadText(path, &why);
  if (!text) {
    error = "ride " + path + ": cannot be read (" + why + ")";
    return false;
  }
  return LoadFromText(*text, path, error);
}

void RidePlayer::Update(double unscaledSeconds) {
  Ride& r = R();
  if (!r.loaded) return;
  // Small tolerance: frame times summed in float land a hair short of round event times.
  constexpr double kEpsilon = 1e-4;
  while (r.next < r.events.size() && r.events[r.next].t + r.start <= unscaledSeconds + kEpsilon) {
    Play(r.events[r.next++]);
  }
}

void RidePlayer::Init() { Engine::Get().Install(SystemId::RidePlayer, &System()); }
void RidePlayer::SetStart(double unscaledSeconds) { R().start = unscaledSeconds; }

void RidePlayer::Stop() {
  Ride& r = R();
  if (r.loaded) Outcome::RemoveProvider("ride_errors");
  // A finger the ride still holds (a button pressed to the end of a run, hidden by the result
  // menu) is lifted without a click; and finger ids go on counting, so that the next ride's
  // fingers never land on one of this ride's that is still down or ending in this frame.
  for (const auto& [name, finger] : r.held) {
    Input::InjectTouch(finger.first, TouchPhase::Canceled, finger.second);
  }
  const int nextFinger = r.nextFinger;
  r = Ride();
  r.nextFinger = nextFinger;
}

bool RidePlayer::IsRideFinger(int fingerId) { return fingerId >= kFirstRideFinger; }
bool RidePlayer::active() { return R().loaded; }
bool RidePlayer::finished() { return R().loaded && R().next >= R().events.size(); }
int RidePlayer::eventsPlayed() { return R().played; }
const std::vector<std::string>& RidePlayer::errors() { return R().errors; }

}  // namespace mb
