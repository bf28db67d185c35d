/*
 * Drives the flat level list from stored progress to the loading overlay. Start reads the
 * progress, sizes the level tables in Constants, then dresses the entries through Face and Child,
 * and the registered button methods take over from there. A press is turned into an index by the
 * pressed object's name and ends as a stored choice, an offered video or a toast. The chosen level
 * travels in Constants::CurrentLevel and PlayerPrefsManager, so leaving the screen hands nothing
 * over directly. Leaving creates the next screen before this one is destroyed.
 */
#include "menus/level_selection.h"

#include <algorithm>
#include <cstdio>

#include "ads/ads_manager.h"
#include "ads/promoted_icons.h"
#include "menus/level_index.h"
#include "menus/menu_screen.h"
#include "platform/core/log.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/text.h"
#include "state/constants.h"
#include "state/player_prefs_manager.h"
#include "toast/toast.h"

mb::Ref<LevelSelection> LevelSelection::instance;

namespace {
// Shared by the level, start and back buttons.
constexpr const char* kButtonSfx = "DefaultButtonSfx";
constexpr int kMaxStars = 3;
// Children of a face, by index.
constexpr int kNumberLabel = 0;
// The same child also serves as the video badge: Start hides it on unlocked levels and gives it
// another sprite on the offered one.
constexpr int kLockBadge = 1;
// First of kMaxStars consecutive children, 2 to 4. The caption follows directly at 5, so a larger
// star count would run into it.
constexpr int kFirstStar = 2;
constexpr int kCaption = 5;
constexpr float kVideoBadgeScale = 0.7f;

// Accepts a null face, so the result of Face can be passed in unchecked and a missing part is
// simply skipped by the caller.
mb::GameObject* Child(mb::Transform* face, int index) {
  if (!face) return nullptr;
  mb::Transform* c = face->GetChild(index);
  return c ? &c->gameObject() : nullptr;
}
}  // namespace

void LevelSelection::Level::Reflect(mb::Reflector& r) {
  r.Field("LevelParentObj", &Level::LevelParentObj);
  r.Field("levelTimeInSeconds", &Level::levelTimeInSeconds);
}

// The strings are the registered names. Renaming a C++ member does not change them, and changing a
// string changes what the member is known by outside this class.
void LevelSelection::Reflect(mb::Reflector& r) {
  r.Field("LevelHighlighter", &LevelSelection::LevelHighlighter);
  r.Field("starOnSprite", &LevelSelection::starOnSprite);
  r.Field("videoSprite", &LevelSelection::videoSprite);
  r.Field("NextMenu", &LevelSelection::NextMenu);
  r.Field("PreviousMenu", &LevelSelection::PreviousMenu);
  r.Field("AvailableCreditText", &LevelSelection::AvailableCreditText);
  r.Field("TotalStars", &LevelSelection::TotalStars);
  r.Field("LevelsArray", &LevelSelection::LevelsArray);
  r.Field("scroll", &LevelSelection::scroll);
  r.Field("currentGamePackageName1", &LevelSelection::currentGamePackageName1);
  r.Field("currentGamePackageName2", &LevelSelection::currentGamePackageName2);
  r.Field("currentGamePackageName3", &LevelSelection::currentGamePackageName3);
  r.Field("iconAdsButton1", &LevelSelection::iconAdsButton1);
  r.Field("iconAdsButton2", &LevelSelection::iconAdsButton2);
  r.Field("iconAdsButton3", &LevelSelection::iconAdsButton3);
  r.Method("LevelButton", &LevelSelection::LevelButton);
  r.Method("StartButton", &LevelSelection::StartButton);
  r.Method("BackButton", &LevelSelection::BackButton);
  r.Method("WatchRewardedVideoToUnlockNextLevel",
           &LevelSelection::WatchRewardedVideoToUnlockNextLevel);
  r.Method("ShowLevelSelectionIcon", &LevelSelection::ShowLevelSelectionIcon);
  r.Method("OnIconClick", &LevelSelection::OnIconClick);
}

// The latest instance to wake takes the slot, without a check for an earlier one.
void LevelSelection::Awake() { instance = this; }

// Counts children while passing over the highlighter, so the result is the same whichever sibling
// place it holds. With children highlighter, A, B and face 1, the highlighter is skipped, A is
// counted as 0 and B is returned.
mb::Transform* LevelSelection::Face(const mb::GameObject& entry, int face) const {
  int seen = 0;
  for (mb::Transform* c : entry.transform().children()) {
    if (&c->gameObject() == LevelHighlighter.get()) continue;
    if (seen++ == face) return c;
  }
  return nullptr;
}

// 7 gives "07" and 120 gives "120". The 16 bytes hold the longest 32-bit value, "-2147483648",
// with its terminator.
std::string LevelSelection::LevelNumber(int levelNumber) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", levelNumber);
  return text;
}

void LevelSelection::Start() {
  const int n = int(LevelsArray.size());
  // 1. The current level, kept inside the list (a stored index past the end is what the clear
  //    menu's next button leaves after the last level).
  Constants::CurrentLevel = PlayerPrefsManager::CurrentLevel();
  // The guard matters because std::clamp needs its low bound not above its high one, and an empty
  // list would give 0 and -1. With 20 levels a stored 20 becomes 19. The stored preference itself
  // is not rewritten here.
  if (n > 0) Constants::CurrentLevel = std::clamp(Constants::CurrentLevel, 0, n - 1);
  // 2. The highlighter under the current entry.
  MoveHighlighterTo(Constants::CurrentLevel);
  // 3. Fresh level tables, one entry per level.
  Constants::timePerLevel = std::vector<int32_t>(size_t(n), 0);
  // Stays at zeros in this method: the stars drawn below come from the preferences, not from this
  // table.
  Constants::starsPerLevel = std::vector<int32_t>(size_t(n), 0);
  // 4. Faces, badges and times.
  const int unlocked = PlayerPrefsManager::GetUnlockLevels();
  // With 3 as the highest unlocked index, entries 0 to 3 are opened, entry 4 becomes the video
  // offer and later ones keep their template look.
  for (int i = 0; i < n; ++i) {
    const Level& level = LevelsArray[size_t(i)];
    mb::GameObject* entry = level.LevelParentObj.get();
    if (entry && i <= unlocked) {
      // The face written must match the one meant for the current level, so this relies on
      // CurrentLevel having been clamped above.
      mb::Transform* face = Face(*entry, i == Constants::CurrentLevel ? 1 : 0);
      if (mb::GameObject* lock = Child(face, kLockBadge)) lock->SetActive(false);
      if (mb::GameObject* label = Child(face, kNumberLabel)) {
        // Indices start at 0 but players see numbers from 1: index 0 is labelled "01".
        if (auto* text = label->GetComponent<mb::Text>()) text->text = LevelNumber(i + 1);
      }
      // Keeps kFirstStar + j within the star children. A stored 5 would otherwise reach child 5,
      // the caption, and a negative count becomes 0.
      const int stars = std::clamp(PlayerPrefsManager::GetLevelStars(i), 0, kMaxStars);
      for (int j = 0; j < stars; ++j) {
        if (mb::GameObject* star = Child(face, kFirstStar + j)) {
          if (auto* image = star->GetComponent<mb::Image>()) image->sprite = starOnSprite;
        }
      }
    }
    // When the last level is already unlocked, no index satisfies this and no offer appears.
    if (entry && i == unlocked + 1) {
      mb::Transform* face = Face(*entry, 0);
      if (mb::GameObject* lock = Child(face, kLockBadge)) {
        if (auto* image = lock->GetComponent<mb::Image>()) image->sprite = videoSprite;
        // Shrinks the badge in the plane of the screen and leaves depth at 1.
        lock->transform().setLocalScale({kVideoBadgeScale, kVideoBadgeScale, 1});
      }
      if (mb::GameObject* caption = Child(face, kCaption)) {
        if (auto* text = caption->GetComponent<mb::Text>()) text->text = "Watch";
      }
    }
    (*Constants::timePerLevel)[size_t(i)] = level.levelTimeInSeconds;
  }
  // 5. Promoted games.
  ShowLevelSelectionIcon();
}

// Checks the range itself, which lets Start pass index 0 for an empty list: 0 >= 0 returns early.
void LevelSelection::MoveHighlighterTo(int level) {
  mb::GameObject* highlighter = LevelHighlighter.get();
  if (!highlighter || level < 0 || level >= int(LevelsArray.size())) return;
  mb::GameObject* entry = LevelsArray[size_t(level)].LevelParentObj.get();
  if (!entry) return;
  // Reparenting keeps the old world position, so the highlighter would stay at the previous entry
  // if the position were not set below.
  highlighter->transform().SetParent(&entry->transform(), /*keepWorld=*/true);
  highlighter->transform().SetAsFirstSibling();  // drawn beneath the faces
  highlighter->transform().setPosition(entry->transform().position());
}

// One handler serves the level buttons, telling them apart by the name of the selected object.
// With 3 as the highest unlocked index, "2" is stored and highlighted, "4" opens the video offer
// and "5" shows the toast.
void LevelSelection::LevelButton() {
  menus::PlaySfx(kButtonSfx);
  mb::GameObject* pressed = mb::EventSystem::Selected();
  // No selected object and an unreadable name both end up as an empty optional, so a single test
  // below covers them.
  const std::optional<int> a = pressed ? menus::ParseWholeNumber(pressed->name()) : std::nullopt;
  if (!a || *a < 0 || *a >= int(LevelsArray.size())) return;
  const int unlocked = PlayerPrefsManager::GetUnlockLevels();
  if (*a > unlocked) {
    if (*a == unlocked + 1) {
      WatchRewardedVideoToUnlockNextLevel();
    } else {
      Toast::ShowMessage("Level Locked!", Toast::Position::bottom, Toast::Time::halfSecond);
    }
    return;
  }
  // The choice goes to memory and to the preferences, because Start reloads CurrentLevel from the
  // preferences and would otherwise lose it.
  Constants::CurrentLevel = *a;
  PlayerPrefsManager::CurrentLevel(*a);
  MoveHighlighterTo(*a);
}

// A missing template is logged and the current screen stays up, so the player still has something
// to press. `field` serves just to name the empty slot in that message.
void LevelSelection::OpenScreen(const mb::Ref<mb::GameObject>& screen, const char* field) {
  mb::GameObject* next = screen.get();
  if (!next) {
    mb::Log::Error("LevelSelection on '" + gameObject().name() + "': no " + field + " template");
    return;
  }
  mb::Instantiate(next);
  menus::DestroyScreen(*this);
}

// Takes no level: the choice already sits in Constants::CurrentLevel, put there by Start or
// LevelButton.
void LevelSelection::StartButton() {
  menus::PlaySfx(kButtonSfx);
  Constants::scenetoload = 1;  // before the overlay exists: it reads it as it starts
  OpenScreen(NextMenu, "NextMenu");
}

void LevelSelection::BackButton() {
  menus::PlaySfx(kButtonSfx);
  OpenScreen(PreviousMenu, "PreviousMenu");
}

void LevelSelection::SnapTo(mb::RectTransform* target) {
  mb::ScrollRect* view = scroll.get();
  mb::RectTransform* content = view ? view->content.get() : nullptr;
  if (!content || !target) return;
  // Layout is computed on demand, so there is nothing to force before or after.
  const mb::Transform& frame = content->transform();
  // The content's own position in its own frame is the origin, so the offset reduces to minus the
  // target's x. A target at local x 300 gives an anchored x of -300.
  const mb::Vector3 pc = frame.InverseTransformPoint(frame.position());
  const mb::Vector3 pt = frame.InverseTransformPoint(target->transform().position());
  content->setAnchoredPosition({pc.x - pt.x, 0});
}

// Changes no progress here. It requests the video under the kUnlockNextLevel purpose and leaves
// the granting to the ads side.
void LevelSelection::WatchRewardedVideoToUnlockNextLevel() {
  if (AdsManager* ads = AdsManager::Instance.get()) {
    ads->ShowRewardedVideo(AdsManager::kUnlockNextLevel);
  } else {
    mb::Log::Error("LevelSelection: no AdsManager to show the video for the next level");
  }
}

// Buttons and package names are paired by position. OnIconClick passes the names in the same
// order, so both lists must be changed together.
void LevelSelection::ShowLevelSelectionIcon() {
  promoted::ShowThreeSlots(
      promoted::Current(), {iconAdsButton1.get(), iconAdsButton2.get(), iconAdsButton3.get()},
      {&currentGamePackageName1, &currentGamePackageName2, &currentGamePackageName3},
      menus::SetRawIcon);
}

void LevelSelection::OnIconClick(int i) {
  promoted::OpenSlot(
      i, {&currentGamePackageName1, &currentGamePackageName2, &currentGamePackageName3});
}
