// Internal helpers the menu screens share.
#pragma once

#include <memory>
#include <string>

namespace mb {
class Component;
class GameObject;
class Texture;
}  // namespace mb

namespace menus {

// Plays a named sound through the audio manager; nothing when there is none (a screen tried on
// its own).
void PlaySfx(const std::string& id);
// Puts a promoted game's icon on the first raw image of `button` or its children.
bool SetRawIcon(mb::GameObject& button, const std::shared_ptr<mb::Texture>& image);
// Destroys the root object of the hierarchy `screen` is on, at the end of the frame.
void DestroyScreen(mb::Component& screen);

}  // namespace menus
