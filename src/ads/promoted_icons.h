// How screens show the promoted games of AdsManager::downloadedDataList, shared by every screen
// that has promoted-icon buttons:
//   three-slot rule (level selection, quit dialog, in-level menus): list positions 0, 1, 2 with
//     an image fill slots 1, 2, 3 (icon set, button shown, package name kept); later positions
//     are not shown; an empty list changes nothing;
//   single-icon rule (main menu, character selection): one record picked by
//     Random::Range(0, count - 1), so the last one is never picked while there are two or more.
// Clicking opens StoreDetailsUrlPrefix + the package name, for valid package names only.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ads/ads_manager.h"

namespace mb {
class GameObject;
class Texture;
}  // namespace mb

namespace promoted {

// Puts `image` on the first raw-image element of `button` or its children; false when it has
// none. Screens pass the one that fits their UI elements.
using IconSetter =
    std::function<bool(mb::GameObject& button, const std::shared_ptr<mb::Texture>& image)>;

using List = std::vector<AdsManager::PromotedGameDetails>;

void ShowThreeSlots(const List& list, const std::array<mb::GameObject*, 3>& buttons,
                    const std::array<std::string*, 3>& packageNames, const IconSetter& setIcon);
void ShowSingleIcon(const List& list, mb::GameObject* button, std::string& packageName,
                    const IconSetter& setIcon);
// Opens the store page of slot i (1 ... 3); any other i does nothing.
void OpenSlot(int i, const std::array<const std::string*, 3>& packageNames);
// Opens StoreDetailsUrlPrefix + packageName; refused (logged) for an invalid package name.
bool OpenStorePage(const std::string& packageName);

// Letters, digits, underscores and dots, 1 to 255 characters: the only package names that are
// put into a store address.
bool IsValidPackageName(const std::string& name);

// The list as it stands, or an empty one while no manager exists.
const List& Current();

}  // namespace promoted
