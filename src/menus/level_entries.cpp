/*
 * Fills two level screens from LevelList: a flat row of entries and a ring of 3D objects. Each
 * Awake clears its screen's LevelsArray and adds one copy of the prototype per level in list
 * order, so an array index is also the zero-based level index, and the later steps count on that.
 * For the row, Start then picks the face each entry shows. For the ring, Update adjusts the
 * camera's view every frame and turns the wheel's yaw into a front level, rewriting the texts only
 * when that level or the unlock count changes.
 */
#include "menus/level_entries.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "game/level_list.h"
#include "ghost/best_run.h"
#include "ghost/best_time_label.h"
#include "menus/level_selection.h"
#include "menus/level_selection_listener.h"
#include "platform/core/log.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/primitives.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "state/player_prefs_manager.h"

namespace {

// "BEST 0:19.65" for a level with a best run kept, else nothing.
std::string BestTimeText(int level) {
  // Takes the zero-based index, whereas LevelNumber is given index + 1 by the callers below.
  const std::optional<float> best = BestRun::StoredBestSeconds(level);
  return best ? "BEST " + BestTimeLabel::Format(best) : std::string();
}

// A null face, a missing child or a child without a Text is passed over, so a prototype may do
// without a label.
void SetLabel(mb::Transform* face, int child, const std::string& text) {
  mb::Transform* c = face ? face->GetChild(child) : nullptr;
  if (!c) return;
  if (auto* t = c->gameObject().GetComponent<mb::Text>()) t->text = text;
}

// Seven-segment digits from boxes, for numbers on 3D objects (world units).
//   segments a (top), b (top right), c (bottom right), d (bottom), e (bottom left),
//   f (top left), g (middle)
constexpr unsigned char kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66,
                                         0x6D, 0x7D, 0x07, 0x7F, 0x6F};
constexpr float kDigitWidth = 0.34f;
constexpr float kDigitHeight = 0.62f;
constexpr float kStroke = 0.09f;
constexpr float kDigitGap = 0.12f;
constexpr float kDigitDepth = 0.06f;

void AddBox(mb::GameObject& parent, const mb::Vector3& at, const mb::Vector3& size,
            const mb::Material& material) {
  mb::GameObject* seg = mb::GameObject::Create("Segment");
  // The box's position is meant in the holder's own space; keeping the world pose here would
  // detach the digits from the turned and raised level object.
  seg->transform().SetParent(&parent.transform(), /*keepWorld=*/false);
  seg->transform().setLocalPosition(at);
  seg->AddComponent<mb::MeshFilter>()->mesh = mb::Primitives::Box(size, 0.02f);
  auto* renderer = seg->AddComponent<mb::MeshRenderer>();
  renderer->material = material;
  renderer->castShadows = false;
}

void BuildDigits(mb::GameObject& holder, const std::string& digits, const mb::Material& material) {
  // Centres the row on the holder. Two digits take 2 * 0.34 + 0.12 = 0.80, so the left edge starts
  // at -0.40 and the digit centres fall at -0.23 and +0.23. The text should be digits alone,
  // because other characters count towards this width but are not drawn.
  const float total = float(digits.size()) * kDigitWidth + float(digits.size() - 1) * kDigitGap;
  float left = -total / 2;
  const float w = kDigitWidth, h = kDigitHeight, s = kStroke;
  // An upright is half the digit's height, 0.31, and is centred a quarter height from the middle,
  // so an upper and a lower one meet there and together span the full 0.62.
  const mb::Vector3 across{w, s, kDigitDepth}, down{s, h / 2, kDigitDepth};
  for (char ch : digits) {
    if (ch < '0' || ch > '9') continue;
    const unsigned char on = kSegments[ch - '0'];
    const float cx = left + w / 2;
    // The bit numbers follow the segment order a to g given above kSegments, so the two tables
    // must change together. Half a stroke is taken off at the outer edges to keep the boxes within
    // the digit's width and height.
    const struct {
      int bit;
      mb::Vector3 at;
      mb::Vector3 size;
    } parts[] = {
        {0, {cx, h / 2 - s / 2, 0}, across},
        {1, {cx + w / 2 - s / 2, h / 4, 0}, down},
        {2, {cx + w / 2 - s / 2, -h / 4, 0}, down},
        {3, {cx, -h / 2 + s / 2, 0}, across},
        {4, {cx - w / 2 + s / 2, -h / 4, 0}, down},
        {5, {cx - w / 2 + s / 2, h / 4, 0}, down},
        {6, {cx, 0, 0}, across},
    };
    for (const auto& p : parts) {
      if (on & (1u << p.bit)) AddBox(holder, p.at, p.size, material);
    }
    left += w + kDigitGap;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void LevelListEntries::Reflect(mb::Reflector& r) {
  r.Field("screen", &LevelListEntries::screen);
  r.Field("prototype", &LevelListEntries::prototype);
  r.Field("content", &LevelListEntries::content);
  r.Field("firstX", &LevelListEntries::firstX);
  r.Field("spacing", &LevelListEntries::spacing);
}

void LevelListEntries::Awake() {
  LevelSelection* list = screen.get();
  mb::GameObject* proto = prototype.get();
  mb::RectTransform* panel = content.get();
  // On this return LevelsArray keeps what it had and made_ stays empty, so Start has nothing to
  // do.
  if (!list || !proto || !panel) {
    mb::Log::Error("LevelListEntries on '" + gameObject().name() +
                   "': needs screen, prototype and content");
    return;
  }
  const std::vector<LevelEntry>& levels = LevelList::Get().levels;
  // Entries already in the array would shift the new ones away from their level index.
  list->LevelsArray.clear();
  for (size_t i = 0; i < levels.size(); ++i) {
    mb::GameObject* entry = mb::Instantiate(proto, &panel->transform());
    entry->setName(std::to_string(i));
    if (auto* rt = entry->GetComponent<mb::RectTransform>()) {
      // The pivot term makes firstX and spacing measure left edges, given anchors at the content's
      // left. With the default values, a width of 300 and a pivot of 0.5, entry 2 gets 60 + 720 +
      // 150 = 930, which puts its left edge at 780.
      const float x = firstX + spacing * float(i) + rt->sizeDelta().x * rt->pivot().x;
      rt->setAnchoredPosition({x, rt->anchoredPosition().y});
    }
    // The prototype's child order is a contract: children 0 and 1 are the faces, and in each face
    // children 0, 5 and 6 are number, title and best time. Both faces are filled because Start may
    // show either.
    for (int face = 0; face < 2; ++face) {
      mb::Transform* f = entry->transform().GetChild(face);
      SetLabel(f, 0, LevelSelection::LevelNumber(int(i) + 1));
      SetLabel(f, 5, levels[i].title);
      SetLabel(f, 6, BestTimeText(int(i)));
    }
    // The prototype is inactive, so its copy has to be switched on, here once its labels are in
    // place.
    entry->SetActive(true);
    list->LevelsArray.push_back({entry, levels[i].timeLimit});
    made_.emplace_back(entry);
  }
  // Wide enough for every entry and the margins on both ends.
  float entryWidth = spacing;
  if (auto* rt = proto->GetComponent<mb::RectTransform>()) entryWidth = rt->sizeDelta().x;
  const float count = float(levels.size());
  // Ten levels of width 300 with the default values need 120 + 360 * 9 + 300 = 3660: the last
  // entry ends at 3600 and leaves the same 60 margin as the first.
  const float width = levels.empty() ? 0 : firstX * 2 + spacing * (count - 1) + entryWidth;
  panel->setSizeDelta({width, panel->sizeDelta().y});
}

void LevelListEntries::Start() {
  // The face for the current level as the screen opens (the screen writes face 1 there).
  const int n = int(made_.size());
  int current = PlayerPrefsManager::CurrentLevel();
  // A stored level past the end counts as the last one. An empty list gives -1 here and 0 on the
  // next check, and the loop then does not run.
  if (current >= n) current = n - 1;
  if (current < 0) current = 0;
  for (int i = 0; i < n; ++i) {
    mb::GameObject* entry = made_[size_t(i)].get();
    if (!entry) continue;
    mb::Transform* face0 = nullptr;
    mb::Transform* face1 = nullptr;
    if (LevelSelection* list = screen.get()) {
      face0 = list->Face(*entry, 0);
      face1 = list->Face(*entry, 1);
    }
    // Both faces are set on each entry, so whichever the prototype left active, just one of the
    // two shows.
    if (face0) face0->gameObject().SetActive(i != current);
    if (face1) face1->gameObject().SetActive(i == current);
  }
}

// ---------------------------------------------------------------------------------------------

void LevelWheelEntries::Reflect(mb::Reflector& r) {
  r.Field("picker", &LevelWheelEntries::picker);
  r.Field("prototype", &LevelWheelEntries::prototype);
  r.Field("radius", &LevelWheelEntries::radius);
  r.Field("lapRise", &LevelWheelEntries::lapRise);
  r.Field("caption", &LevelWheelEntries::caption);
  r.Field("title", &LevelWheelEntries::title);
  r.Field("status", &LevelWheelEntries::status);
  r.Field("best", &LevelWheelEntries::best);
  r.Field("keepInView", &LevelWheelEntries::keepInView);
}

void LevelWheelEntries::Awake() {
  LevelSelectionListener* wheel = picker.get();
  mb::GameObject* proto = prototype.get();
  if (!wheel || !proto) {
    mb::Log::Error("LevelWheelEntries on '" + gameObject().name() +
                   "': needs picker and prototype");
    return;
  }
  const std::vector<LevelEntry>& levels = LevelList::Get().levels;
  const int perTurn = 360 / LevelSelectionListener::kDegreesPerLevel;
  mb::Material digitMaterial;
  digitMaterial.color = {1, 1, 1, 1};
  digitMaterial.emission = {1, 1, 1, 1};
  digitMaterial.emissionIntensity = 0.25f;
  wheel->LevelsArray.clear();
  for (size_t i = 0; i < levels.size(); ++i) {
    // Opposite in sign to the wheel's turn: level 3 sits at -45 degrees and comes to the front
    // when the wheel stands at +45.
    const float yaw = -float(LevelSelectionListener::kDegreesPerLevel) * float(i);
    const mb::Quaternion turn = mb::math::Euler({0, yaw, 0});
    // Whole-number division gives the lap: at 24 levels a turn, levels 0 to 23 get no rise and
    // level 24, in the same direction as level 0, gets one lapRise.
    const float rise = lapRise * float(int(i) / perTurn);
    mb::GameObject* level = mb::Instantiate(proto, &wheel->transform());
    level->setName(std::to_string(i + 1));
    // Yaw 0 is the spot at -radius on the z axis. The same turn is used for place and rotation, so
    // each level keeps the same angle to the hub.
    level->transform().setLocalPosition(turn * mb::Vector3{0, 0, -radius} +
                                        mb::Vector3{0, rise, 0});
    level->transform().setLocalRotation(turn);
    if (mb::Transform* digits = level->transform().Find("Tile/Digits")) {
      BuildDigits(digits->gameObject(), LevelSelection::LevelNumber(int(i) + 1), digitMaterial);
    }
    level->SetActive(true);
    wheel->LevelsArray.push_back({level, levels[i].timeLimit});
  }
  if (auto* body = wheel->GetComponent<mb::RigidBody>()) body->setCenterOfMass({0, 0, 0});
}

// Rounds the yaw to the nearest level step, so 50 degrees gives 50 / 15 = 3.33 and level 3. An
// empty list gives -1, which Update takes as nothing to show.
int LevelWheelEntries::FrontLevel(float yawDegrees, int levelCount) {
  if (levelCount <= 0) return -1;
  const float perLevel = float(LevelSelectionListener::kDegreesPerLevel);
  int i = int(std::lround(yawDegrees / perLevel));
  const int perTurn = 360 / LevelSelectionListener::kDegreesPerLevel;
  // The remainder of a negative number is negative in C++, hence the second one: -15 degrees gives
  // -1, then 23. In a list of ten, place 12 is 2 past the end and becomes level 9, while place 20
  // is only 4 short of a full turn and becomes level 0.
  i = ((i % perTurn) + perTurn) % perTurn;
  // Past the last level, the nearer end of the list.
  if (i >= levelCount) i = (i - levelCount < perTurn - i) ? levelCount - 1 : 0;
  return i;
}

float LevelWheelEntries::FieldOfViewToShow(float halfWidth, float distance, float aspect,
                                           float baseDegrees) {
  if (halfWidth <= 0 || distance <= 0 || aspect <= 0) return baseDegrees;
  // Half width over distance is the tangent of the horizontal half angle; dividing by the aspect
  // makes it vertical. A half width of 3 at distance 6 and aspect 0.5 gives 1, so 90 degrees; at
  // aspect 2 it gives 0.25, about 28 degrees, and a base of 60 wins.
  const float tanHalfVertical = halfWidth / distance / aspect;
  return std::max(baseDegrees, 2 * std::atan(tanHalfVertical) * mb::math::kRad2Deg);
}

void LevelWheelEntries::Frame() {
  mb::Camera* camera = mb::Camera::main();
  if (keepInView <= 0 || !camera) return;
  // The camera's own angle is read once, before the first write below. Read on each frame it would
  // be the widened value, and the view could not narrow again.
  if (framed_.get() != camera) {
    framed_ = camera;
    cameraFov_ = camera->fieldOfView;
  }
  LevelSelectionListener* wheel = picker.get();
  if (!wheel) return;
  // The front level stands `radius` in front of the hub, towards the camera.
  const mb::Vector3 hub = wheel->transform().position();
  mb::Vector3 toCamera = camera->transform().position() - hub;
  // Height is dropped because the front level stands out from the hub horizontally.
  toCamera.y = 0;
  const float reach = glm::length(toCamera);
  // A camera inside or above the ring has no level between it and the hub; leaving here also
  // avoids dividing by a zero reach.
  if (reach <= radius) return;
  const mb::Vector3 front = hub + toCamera / reach * radius;
  const float distance = glm::length(front - camera->transform().position());
  // Worked out anew from the saved angle every frame, so a screen turned back to landscape returns
  // to the camera's own view.
  camera->fieldOfView = FieldOfViewToShow(keepInView, distance, camera->aspect(), cameraFov_);
}

void LevelWheelEntries::OnDestroy() {
  // The reference is empty if Frame never adjusted a camera, and then there is nothing to give
  // back.
  if (mb::Camera* camera = framed_.get()) camera->fieldOfView = cameraFov_;
}

void LevelWheelEntries::Update() {
  // Runs ahead of the early return below, since the screen's shape can change while the front
  // level stays the same.
  Frame();
  LevelSelectionListener* wheel = picker.get();
  if (!wheel) return;
  const std::vector<LevelEntry>& levels = LevelList::Get().levels;
  const int front = FrontLevel(wheel->transform().localEulerAngles().y, int(levels.size()));
  const int unlocked = PlayerPrefsManager::GetUnlockLevels();
  // Both remembered values start at -1, so the first pass with a level in front fills the texts.
  // After that, best times are looked up only on a change, not on every frame.
  if (front < 0 || (front == shownFront_ && unlocked == shownUnlocked_)) return;
  if (unlocked != shownUnlocked_) {
    // The places of the stars show on the levels that can earn them; a locked level shows its
    // badge alone.
    for (size_t i = 0; i < wheel->LevelsArray.size(); ++i) {
      mb::GameObject* level = wheel->LevelsArray[i].LevelParentObj.get();
      mb::Transform* slots = level ? level->transform().Find("Tile/StarSlots") : nullptr;
      if (slots) slots->gameObject().SetActive(int(i) <= unlocked);
    }
  }
  // Remembered only after the star places are handled, because that step compares against the old
  // unlock count.
  shownFront_ = front;
  shownUnlocked_ = unlocked;
  if (mb::Text* t = caption.get()) t->text = "LEVEL " + LevelSelection::LevelNumber(front + 1);
  if (mb::Text* t = title.get()) t->text = levels[size_t(front)].title;
  if (mb::Text* t = best.get()) t->text = BestTimeText(front);
  // The unlock value is the highest open index, not a count: with 4, levels 0 to 4 can be ridden,
  // 5 is offered for a video, and 6 onwards are locked.
  if (mb::Text* t = status.get()) {
    t->text = front <= unlocked       ? "Tap the level to ride"
              : front == unlocked + 1 ? "Tap to watch a video and unlock"
                                      : "Locked: clear the levels before it";
  }
}
