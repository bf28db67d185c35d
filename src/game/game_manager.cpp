/*
 * Sets up a level run in two phases that hand values on through Constants. Awake builds the level,
 * settles which bike is ridden, places it and activates it; Start then resets the run's flags and
 * counters and starts music and advertisements. The steps of Awake depend on their order, since
 * each uses what the one before it left in the scene or in Constants. GeneratePlayer reads only
 * stored state, so it can be called again during a run to put the bike at the latest revive
 * position.
 */
#include "game/game_manager.h"

#include <string>

#include "ads/ads_manager.h"
#include "audio/audio_manager.h"
#include "bike/bike_switch.h"
#include "game/level_list.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/loop/resources.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "state/constants.h"
#include "state/player_prefs_manager.h"

mb::Ref<GameManager> GameManager::Instance;

void GameManager::Reflect(mb::Reflector& r) {
  r.Field("playersList", &GameManager::playersList);
  r.Field("characterNames", &GameManager::characterNames);
  r.Field("LevelsList", &GameManager::LevelsList);
  r.Field("BonusLevels", &GameManager::BonusLevels);
  r.Method("GenerateLevels", &GameManager::GenerateLevels);
  r.Method("GeneratePlayer", &GameManager::GeneratePlayer);
  r.Method("HideHudMenu", &GameManager::HideHudMenu);
  r.Method("ShowHudMenu", &GameManager::ShowHudMenu);
}

void GameManager::FillLevelsFromList() {
  // Leaves early only when both lists are filled. With just one empty, the lambda skips the filled
  // one, so templates set in the scene are kept.
  if (!LevelsList.empty() && !BonusLevels.empty()) return;
  const LevelList& list = LevelList::Get();
  auto fill = [](std::vector<mb::Ref<mb::GameObject>>& out, const std::vector<LevelEntry>& from) {
    if (!out.empty()) return;
    for (const LevelEntry& e : from) out.emplace_back(mb::Resources::Load(e.templatePath));
  };
  fill(LevelsList, list.levels);
  fill(BonusLevels, list.bonus);
}

void GameManager::Awake() {
  FillLevelsFromList();
  // A level reached without a level-selection screen (straight from the main menu's play, or
  // started by the program) still needs its time limit: the tables come from the level list.
  LevelList::EnsureLevelTables();
  // Comes before the search for StartingPoint, so that a marker inside the level's template can be
  // found.
  GenerateLevels();
  // Written back because GeneratePlayer and DriveSelectedBike both read CurrentCharacter; placing
  // and activating must use the same index.
  Constants::CurrentCharacter = RiddenBike();
  if (mb::GameObject* start = mb::GameObject::Find("StartingPoint")) {
    Constants::latestRevivePosition = start->transform().position();
  } else {
    mb::Log::Error("GameManager: the level has no object named \"StartingPoint\"");
  }
  GeneratePlayer();
  DriveSelectedBike();
}

int GameManager::RiddenBike() const {
  const int i = Constants::CurrentCharacter;
  if (i == 0) return 0;
  // The range test must stay first, as it guards the characterNames lookup. With 4 names, index 4
  // or -1 ends at bike 0 without asking the store.
  const bool unlocked = i > 0 && i < int(characterNames.size()) &&
                        PlayerPrefsManager::GetChracterUnlockStatus(characterNames[size_t(i)]);
  if (!unlocked) {
    mb::Log::Warn("GameManager: bike " + std::to_string(i) + " is not unlocked; riding bike 0");
    return 0;
  }
  return i;
}

void GameManager::GenerateLevels() {
  const std::vector<mb::Ref<mb::GameObject>>& list =
      Constants::BonusLevel ? BonusLevels : LevelsList;
  int index = Constants::CurrentLevel;
  if (Constants::BonusLevel) {
    const int chosen = Constants::BonusLevelChoice;
    // BonusLevelChoice counts from 1: a choice of 3 gives index 2, while 0 or 4 falls outside 1 to
    // 3 and draws at random.
    index = chosen >= 1 && chosen <= 3 ? chosen - 1 : mb::Random::Range(0, 3);
  }
  const char* which = Constants::BonusLevel ? "BonusLevels" : "LevelsList";
  // A null entry counts as missing, like an index outside the list. Awake carries on after this
  // return, with no new level instantiated.
  if (index < 0 || index >= int(list.size()) || !list[size_t(index)]) {
    mb::Log::Error(std::string("GameManager: ") + which + " has no level " + std::to_string(index));
    return;
  }
  levelInstance = mb::Instantiate(list[size_t(index)].get());
}

void GameManager::GeneratePlayer() {
  const int i = Constants::CurrentCharacter;
  // RiddenBike checks the index against characterNames, not playersList, so the two lists need the
  // same length for each unlocked bike to be found here.
  if (i < 0 || i >= int(playersList.size()) || !playersList[size_t(i)]) {
    mb::Log::Error("GameManager: playersList has no bike " + std::to_string(i));
    return;
  }
  // Upright and facing the world's forward axis, whatever the marker's own orientation.
  mb::GameObject& bike = *playersList[size_t(i)];
  bike.transform().SetPositionAndRotation(Constants::latestRevivePosition,
                                          mb::math::Euler(0, 0, 0));
  // From rest: a bike placed again after a revive would otherwise carry the speed and spin it
  // was lost with (a dive into the sea) away from the revive position.
  if (mb::RigidBody* body = bike.GetComponent<mb::RigidBody>()) {
    body->setVelocity(mb::Vector3(0));
    body->setAngularVelocity(mb::Vector3(0));
  }
}

void GameManager::DriveSelectedBike() {
  const int selected = Constants::CurrentCharacter;
  if (BikeSwitch* bikeSwitch = GetComponent<BikeSwitch>()) {
    bikeSwitch->CurrentBikeActive(selected);
  } else {
    mb::Log::Error("GameManager: no BikeSwitch on its object to make the selected bike driven");
  }
  // The bikes not chosen stay inactive for the run; the chosen one wakes with its controls on.
  for (size_t i = 0; i < playersList.size(); ++i) {
    // Bikes are matched by position in the list, so a null entry is skipped without shifting the
    // others.
    if (mb::GameObject* bike = playersList[i].get()) bike->SetActive(int(i) == selected);
  }
}

void GameManager::Start() {
  // Set in Start, so code that runs in an Awake of the same scene load cannot count on it.
  Instance = this;
  // Looked up once and kept; if nothing carries the tag, HideHudMenu and ShowHudMenu do nothing.
  hudMenu = mb::GameObject::FindWithTag("HudMenu");
  Constants::isGamePause = false;
  Constants::isGameOver = false;
  Constants::isParkingComplete = false;
  Constants::Coins = 0;
  Constants::TotalLives = 2;
  // HealthHearts::Start copies TotalLives into LivesLeft. Writing both here gives 2 lives
  // whichever Start runs first.
  Constants::LivesLeft = 2;
  Constants::Score = 0;
  if (!mb::GameObject::Find("Music")) {
    if (AudioManager* audio = AudioManager::Instance.get()) {
      audio->playMusic("Music");
    } else {
      mb::Log::Error("GameManager: no AudioManager to play the music");
    }
  }
  if (AdsManager* ads = AdsManager::Instance.get()) {
    ads->LoadAllAds();
    ads->LoadDisplayRewardedAd();
    ads->LoadVideoRewardedAds();
  } else {
    mb::Log::Error("GameManager: no AdsManager to load the advertisements");
  }
}

void GameManager::HideHudMenu() {
  if (mb::GameObject* hud = hudMenu.get(); hud && hud->activeSelf()) hud->SetActive(false);
}

void GameManager::ShowHudMenu() {
  if (mb::GameObject* hud = hudMenu.get(); hud && !hud->activeSelf()) hud->SetActive(true);
}
