// GameManager: the level controller of the level scene (its object is tagged "GameManager").
//
// At creation it instantiates the level (entry CurrentLevel of LevelsList, or in a bonus run a
// random one of the first three BonusLevels), takes the revive position from the object named
// "StartingPoint" and places the selected bike there, upright. Before its first frame it resets
// the run state, starts the music if none plays and asks the advertising manager to load its
// advertisements. It hides and shows the in-level HUD on request.
//
// The scene holds every selectable bike in playersList, inactive. At creation the selected one
// (CurrentCharacter) becomes the driven bike: activated, its controls live, followed by the
// chase camera (tag "MainCamera"); the others stay inactive, so exactly one active object is
// tagged "Player". This is what the bike switch does for a scene of several bikes; it stands in
// here until that component drives the level scene's bikes.
//
// LevelsList and BonusLevels left empty in the scene are filled from the one list of levels
// (level_list.h).
#pragma once

#include <vector>

#include "platform/scene/component.h"

class GameManager : public mb::Component {
  MB_COMPONENT(GameManager)
 public:
  static void Reflect(mb::Reflector& r);

  static mb::Ref<GameManager> Instance;              // set before the first frame
  std::vector<mb::Ref<mb::GameObject>> playersList;  // scene bikes, in character-list order
  std::vector<mb::Ref<mb::GameObject>> LevelsList;   // level templates by CurrentLevel
  std::vector<mb::Ref<mb::GameObject>> BonusLevels;  // bonus templates; the first three are used

  void Awake() override;
  void Start() override;

  void GenerateLevels();
  void GeneratePlayer();
  void HideHudMenu();
  void ShowHudMenu();

  mb::GameObject* hud() const { return hudMenu.get(); }
  mb::GameObject* level() const { return levelInstance.get(); }

 private:
  void FillLevelsFromList();
  void MakeSelectedBikeDriven();

  mb::Ref<mb::GameObject> hudMenu;
  mb::Ref<mb::GameObject> levelInstance;
};
