// LastRun: the player's inputs of the level run just played, kept in memory so that the run can
// be watched again (the replay button of the clear and fail menus).
//
// The bike takes all of its input through the on-screen driving buttons (keys and pads press
// the same buttons), so a run's input is when each driving button went down and up: a ride
// (ride_player.h) of "press" and "release" events, times on the level's clock from the level's
// first frame. The random
// generator's state at the level's load goes with it, so the replay draws the numbers the run
// drew. Bounded: at most kMaxEvents; a run with more cannot be replayed (nothing else changes).
//
// While a replay plays, Constants::isReplay is set; `menu` says which menu it came from and
// the game state it showed, put back when the replay is left.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct LastRun {
  static constexpr size_t kMaxEvents = 20000;  // about 1 MB; a run presses far fewer

  struct Event {
    double seconds = 0;  // level clock
    bool down = false;
    std::string button;
  };

  // The game state a result menu shows, put back when a replay is left.
  struct Menu {
    bool cleared = false;  // the level-clear menu, else the fail menu
    int32_t coins = 0, score = 0, flips = 0, gameOverReason = 0, livesLeft = 0;
    float levelPlayTime = 0;
    bool isParkingComplete = false, isGameOver = false;
    float runSeconds = -1;  // the run's time to the bay (a cleared run), else -1
    bool newBest = false;   // the run became the level's best run
  };

  // The level scene is about to load: a level run notes the random state, a replay puts back
  // the one its run noted.
  static void LevelLoading();
  // A level run starts recording (forgetting the run before).
  static void Begin(int level);
  static void Add(double seconds, bool down, const std::string& button);
  // The recorded run as a ride file, as `--record-ride` writes one.
  static std::string RideJson();
  // Replays this ride (a file `--record-ride` wrote) of `level` instead of the recorded run.
  static void UseRide(const std::string& rideJson, int level);

  // The run's frames: the game time of each frame that moved the level's clock (a pause's
  // frames are left out), and the physics steps' remainder at the level's first frame. A replay
  // played in a window or a browser steps with these frames, so that its physics steps fall
  // where the run's did whatever the frame rate now. At most kMaxFrames (then real frames).
  static constexpr size_t kMaxFrames = 60 * 60 * 10;  // ten minutes at 60 frames a second
  static void AddFrame(float gameSeconds);
  static void SetStepRemainder(double seconds);
  static double stepRemainder();
  // The game clock in the level's first frame (seconds): a replay runs on the run's clock, so
  // that the level's clock and every time compared with it read as they did.
  struct Clock {
    double time = 0, fixedTime = 0, levelLoadTime = 0;
    bool noted = false;
  };
  static Clock clock;
  // The next frame's length for the program's loop: the run's frame while a replay plays its
  // level, else `realSeconds`.
  static float FrameSeconds(float realSeconds);
  // A replay of a recorded run has played every frame the run noted (false for a replay of a
  // ride file, which notes none).
  static bool ReplayFramesSpent();

  static bool replayable();  // a level run was recorded whole
  static int level();
  static const std::vector<Event>& events();

  static Menu menu;       // the menu a replay came from
  static bool menuNoted;  // `menu` holds the run's menu (noted once per run)
  static void Forget();   // for tests
};
