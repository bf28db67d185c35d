// GameManager: the level controller of the level scene (its object is tagged "GameManager").
//
// At creation it instantiates the level (entry CurrentLevel of LevelsList, or in a bonus run a
// random one of the first three BonusLevels, or the one Constants::BonusLevelChoice names), takes
// the revive position from the object named "StartingPoint" and places the selected bike there,
// upright. Before its first frame it resets the run state, starts the music if none plays and asks
// the advertising manager to load its advertisements. It hides and shows the in-level HUD on
// request.
//
// The scene holds every selectable bike in playersList, inactive, and a BikeSwitch on this
// object listing the same bikes in the same order. At creation, before any bike starts, the
// selected one (CurrentCharacter) becomes the driven bike through the switch's
// CurrentBikeActive: its controls live, followed by the chase camera (tag "MainCamera"). The
// switch itself only turns controls off and on; this controller also activates the selected
// bike and leaves the others inactive for the whole run (they never start, so they cost nothing
// and nothing else finds them), so exactly one active object is tagged "Player".
//
// Only an unlocked bike is ridden: CurrentCharacter when the store says that bike is unlocked
// (characterNames gives each bike's CharacterName, the key of its unlock status), else bike 0,
// the free one; CurrentCharacter is set to the bike ridden. A bike browsed to on the character
// screen but never bought is stored as the current one, and other ways into a level (the bonus
// run from the main menu) do not pass the screen's play button.
//
// LevelsList and BonusLevels left empty in the scene are filled from the one list of levels
// (level_list.h).
#pragma once

#include <string>
#include <vector>

#include "platform/scene/component.h"

class GameManager : public mb::Component {
  MB_COMPONENT(GameManager)
 public:
  static void Reflect(mb::Reflector& r);

  static mb::Ref<GameManager> Instance;              // set before the first frame
  std::vector<mb::Ref<mb::GameObject>> playersList;  // scene bikes, in character-list order
  std::vector<std::string> characterNames;           // CharacterName of each bike, same order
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
  void DriveSelectedBike();
  // The bike to ride: CurrentCharacter if it is unlocked, else 0.
  int RiddenBike() const;

  mb::Ref<mb::GameObject> hudMenu;
  mb::Ref<mb::GameObject> levelInstance;
};
