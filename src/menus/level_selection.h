// LevelSelection: the flat level-selection screen. The level entries sit in a horizontal scroll
// view; pressing an entry picks it (the highlighter moves under it), the start button leaves for
// the loading overlay. It also fills the level tables of Constants, offers the first locked
// level for a rewarded video and shows three promoted games (three-slot rule).
//
// Level numbering (both level-selection screens): indices are 0-based; U =
// PlayerPrefsManager::GetUnlockLevels() is the highest unlocked one; level U + 1 is offered for
// the "UnlockNextLevel" video; levels beyond are locked. Each level button is named with its
// 0-based index ("0", "1", ...).
//
// An entry (Level::LevelParentObj) holds two faces (face 0, face 1), the highlighter aside.
// Inside a face, by child index: 0 number label, 1 lock badge (Image), 2-4 the stars (Images),
// 5 caption label, 6 the best time label. Face 1 is written for the current level, face 0 for the
// others; which face shows is the template's business (LevelListEntries). The highlighter goes
// first among the entry's children, beneath the faces, and is not counted when faces are looked up
// by index.
//
// Hardening where the stored progress does not fit the list: a stored current level outside the
// list is taken as the nearest level of it (level 0 for an empty list), a stored star count
// above 3 shows 3 stars, and a pressed name outside the list's indices selects nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/scene/component.h"
#include "platform/ui/sprite.h"

namespace mb {
class RectTransform;
class ScrollRect;
class Text;
}  // namespace mb

class LevelSelection : public mb::Component {
  MB_COMPONENT(LevelSelection)
 public:
  static void Reflect(mb::Reflector& r);

  // One entry of the list.
  struct Level {
    static void Reflect(mb::Reflector& r);
    mb::Ref<mb::GameObject> LevelParentObj;  // the entry inside the scroll view's content
    int32_t levelTimeInSeconds = 0;          // the level's time limit, whole seconds
  };

  mb::Ref<mb::GameObject> LevelHighlighter;  // frame placed under the current level's entry
  mb::Sprite starOnSprite;                   // an earned star
  mb::Sprite videoSprite;                    // badge of the level offered for a video
  mb::Ref<mb::GameObject> NextMenu;          // template: the loading overlay (StartButton)
  mb::Ref<mb::GameObject> PreviousMenu;      // template: the screen BackButton returns to
  mb::Ref<mb::Text> AvailableCreditText;     // declared for the screen; not written here
  mb::Ref<mb::Text> TotalStars;              // likewise
  std::vector<Level> LevelsArray;            // every level in play order
  static mb::Ref<LevelSelection> instance;   // set at creation
  mb::Ref<mb::ScrollRect> scroll;            // the horizontal list
  std::string currentGamePackageName1;
  std::string currentGamePackageName2;
  std::string currentGamePackageName3;
  mb::Ref<mb::GameObject> iconAdsButton1;
  mb::Ref<mb::GameObject> iconAdsButton2;
  mb::Ref<mb::GameObject> iconAdsButton3;

  void Awake() override;
  void Start() override;

  void LevelButton();
  void StartButton();
  void BackButton();
  // Scrolls the list so that `target` (an element inside the content panel) comes to the
  // content's origin: anchored position (-x of the target in the content's frame, 0).
  void SnapTo(mb::RectTransform* target);
  void WatchRewardedVideoToUnlockNextLevel();
  void ShowLevelSelectionIcon();
  void OnIconClick(int i);

  // Face `face` (0 or 1) of an entry, skipping the highlighter; null when it has none.
  mb::Transform* Face(const mb::GameObject& entry, int face) const;
  // "{0:00}": at least two digits ("01", "10", "120").
  static std::string LevelNumber(int levelNumber);

 private:
  void MoveHighlighterTo(int level);
  void OpenScreen(const mb::Ref<mb::GameObject>& screen, const char* field);
};
