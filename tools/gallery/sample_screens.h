// Two representative screens built from scene-file JSON, for the gallery's screenshots, the render
// benchmark and the UI toolkit's draw-call tests:
// an in-level HUD (score, timer bar, pause, lives, dashboard, the driving buttons) and a full
// level-selection menu (title, counters, a scrolling row of twelve level cards, buttons, three
// promoted-game icons as raw images). Each stands on its own root canvas; both adapt to
// portrait and landscape screens.
#pragma once

namespace mb {
class GameObject;
}

namespace mb::gallery {

GameObject* BuildSampleHud();
GameObject* BuildSampleMenu();

}  // namespace mb::gallery
