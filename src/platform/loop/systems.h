// The engine's systems and their order: one row per system, in the order they run within every
// phase of the tick. This table is the only place that order is written; the program installs the
// systems by walking it at start-up (app/register_types.cpp), and a test installs the few it
// needs by their id. The phase numbers are those of docs/frame-order.md and engine.cpp.
#pragma once

#include <cstddef>

namespace mb {

enum class SystemId {
  Autopilot,   // 1: presses the on-screen buttons a recorded ride will hold (before the ride)
  Pilot,       // 1: the human-like pilot, pressing them as a person would (before the ride)
  RidePlayer,  // 1: replays timed input events into the input queue and the UI
  Input,       // 1: latches key, mouse, touch and pad state for the frame (sees the two above)
  Http,        // 1: finishes transfers; their callbacks see this frame's input
  Physics,     // 4: sync moved colliders, simulate, contacts; 5: interpolated poses
  Tweens,      // 9: tweens advance; also drops the old scene's tweens on a switch
  Animation,   // 10: poses, then (after OnAnimatorIK) IK applied
  Audio,       // 14: 3D sources follow their objects (before the frame is drawn)
  Renderer,    // 14: the 3D scene
  SdkClock,    // 14 end of frame: SDK stand-in timers on real time
  StoreRetry,  // 14 end of frame: progress writes a locked store refused are tried again
  UI,          // 2: touches and clicks; 14: the UI drawn over the 3D scene
  DebugGui,    // 14: the immediate-mode pass (OnGUI) and the debug inspector, on top of all
  Count
};

struct SystemRow {
  SystemId id;
  const char* name;
};

inline constexpr SystemRow kSystemTable[] = {
    {SystemId::Autopilot, "autopilot"},
    {SystemId::Pilot, "pilot"},
    {SystemId::RidePlayer, "ride player"},
    {SystemId::Input, "input"},
    {SystemId::Http, "http"},
    {SystemId::Physics, "physics"},
    {SystemId::Tweens, "tweens"},
    {SystemId::Animation, "animation"},
    {SystemId::Audio, "audio"},
    {SystemId::Renderer, "renderer"},
    {SystemId::SdkClock, "sdk clock"},
    {SystemId::StoreRetry, "store retry"},
    {SystemId::UI, "ui"},
    {SystemId::DebugGui, "debug gui"},
};

inline constexpr size_t kSystemCount = size_t(SystemId::Count);
static_assert(sizeof(kSystemTable) / sizeof(kSystemTable[0]) == kSystemCount,
              "every system has one row in kSystemTable");

// A row's place in the table is its order: rows are listed by their id, so no two tie.
constexpr bool SystemTableInIdOrder() {
  for (size_t i = 0; i < kSystemCount; ++i)
    if (size_t(kSystemTable[i].id) != i) return false;
  return true;
}
static_assert(SystemTableInIdOrder(), "list kSystemTable's rows in the order of SystemId");

}  // namespace mb
