/*
 * Puts promoted games onto screen buttons and opens their store pages on a click. A screen passes
 * a list, such as the one from Current(), to a show function, which writes the chosen package
 * names into the screen's own strings. A click hands those strings to OpenSlot or OpenStorePage,
 * which checks the name before building the address.
 */
#include "ads/promoted_icons.h"

#include "platform/app/application.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/settings.h"
#include "platform/scene/game_object.h"

namespace promoted {

bool IsValidPackageName(const std::string& name) {
  if (name.empty() || name.size() > 255) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

namespace {
void Fill(const AdsManager::PromotedGameDetails& d, mb::GameObject& button,
          std::string& packageName, const IconSetter& setIcon) {
  // A failed setter is only logged; the button is still shown and its name stored, so a click can
  // work.
  if (setIcon && !setIcon(button, d.Image)) {
    mb::Log::Warn("promoted icon button '" + button.name() + "' has no raw image to show it");
  }
  button.SetActive(true);
  packageName = d.PackageName;
}
}  // namespace

void ShowThreeSlots(const List& list, const std::array<mb::GameObject*, 3>& buttons,
                    const std::array<std::string*, 3>& packageNames, const IconSetter& setIcon) {
  for (size_t k = 0; k < list.size() && k < 3; ++k) {
    // A skipped record leaves its slot untouched and later ones do not move up: position 2 still
    // fills slot 3.
    if (!list[k].Image || !buttons[k] || !packageNames[k]) continue;
    Fill(list[k], *buttons[k], *packageNames[k], setIcon);
  }
}

void ShowSingleIcon(const List& list, mb::GameObject* button, std::string& packageName,
                    const IconSetter& setIcon) {
  if (list.empty()) return;
  int k = mb::Random::Range(0, int(list.size()) - 1);
  if (!list[size_t(k)].Image || !button) return;
  Fill(list[size_t(k)], *button, packageName, setIcon);
}

bool OpenStorePage(const std::string& packageName) {
  if (!IsValidPackageName(packageName)) {
    mb::Log::Warn("not opening a store page for an invalid package name");
    return false;
  }
  return mb::Application::OpenURL(mb::Settings::Get("StoreDetailsUrlPrefix") + packageName);
}

void OpenSlot(int i, const std::array<const std::string*, 3>& packageNames) {
  // The range test must precede the cast, since i = 0 would turn into a huge index.
  if (i < 1 || i > 3 || !packageNames[size_t(i - 1)]) return;
  OpenStorePage(*packageNames[size_t(i - 1)]);
}

const List& Current() {
  // Static, so the returned reference outlives the call.
  static const List kEmpty;
  AdsManager* m = AdsManager::Instance.get();
  return m ? m->downloadedDataList : kEmpty;
}

}  // namespace promoted
