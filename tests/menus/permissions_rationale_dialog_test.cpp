// The storage-permission rationale dialog: where its window and controls go on screens of
// several sizes, its two buttons, and the advertising manager putting it up again after "Yes"
// until the permission is granted.
#include "menus/permissions_rationale_dialog.h"

#include <gtest/gtest.h>

#include <vector>

#include "ads/ads_manager.h"
#include "menus_fixture.h"
#include "platform/loop/resources.h"
#include "platform/sdk/permissions.h"
#include "platform/ui/imgui/gui.h"

namespace menus_test {
namespace {

using Drawn = mb::GUI::Drawn;

// What the last GUI pass drew: its windows, or the controls inside window `id`.
std::vector<Drawn> Windows() {
  std::vector<Drawn> out;
  for (const Drawn& d : mb::GUI::LastFrame()) {
    if (d.kind == Drawn::Kind::Window) out.push_back(d);
  }
  return out;
}
std::vector<Drawn> Inside(int id) {
  std::vector<Drawn> out;
  for (const Drawn& d : mb::GUI::LastFrame()) {
    if (d.kind != Drawn::Kind::Window && d.windowId == id) out.push_back(d);
  }
  return out;
}

class RationaleDialogTest : public MenusTest {
 protected:
  PermissionsRationaleDialog* Open() {
    mb::GameObject* holder = mb::GameObject::Create("PermissionsDialog");
    auto* d = holder->AddComponent<PermissionsRationaleDialog>();
    EXPECT_TRUE(d->windowOpen);  // open from its creation
    Tick(2);                     // Start, then a GUI pass
    return d;
  }
  static const std::string kPermission;
};
const std::string RationaleDialogTest::kPermission = mb::Permission::ExternalStorageWrite;

TEST_F(RationaleDialogTest, WindowIsCentredInWholePixels) {
  struct Case {
    int width, height;
    mb::Rect window;
  };
  const Case cases[] = {
      {1080, 1920, {140, 760, 800, 400}},
      {1081, 1920, {140, 760, 800, 400}},  // 1081 / 2 is 540 before the subtraction
      {1920, 1080, {560, 340, 800, 400}},
      {1921, 1081, {560, 340, 800, 400}},
      {640, 360, {-80, -20, 800, 400}},  // larger than the screen: it overhangs evenly
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    mb::Screen::Set(c.width, c.height);
    EXPECT_EQ(PermissionsRationaleDialog::WindowRect(c.width, c.height), c.window);
    Open();
    std::vector<Drawn> window = Windows();
    ASSERT_EQ(window.size(), 1u);
    EXPECT_EQ(window[0].windowId, 0);
    EXPECT_EQ(window[0].text, "Permissions Request Dialog");
    EXPECT_EQ(window[0].rect, c.window);
    // The contents, in screen pixels: label, "No" bottom left, "Yes" bottom right.
    std::vector<Drawn> inside = Inside(0);
    ASSERT_EQ(inside.size(), 3u);
    const float x = c.window.x, y = c.window.y;
    EXPECT_EQ(inside[0].text, "Please let me use the External Storage.");
    EXPECT_EQ(inside[0].rect, mb::Rect(x + 10, y + 20, 780, 350));
    EXPECT_EQ(inside[1].text, "No");
    EXPECT_EQ(inside[1].rect, mb::Rect(x + 10, y + 370, 100, 20));
    EXPECT_EQ(inside[2].text, "Yes");
    EXPECT_EQ(inside[2].rect, mb::Rect(x + 690, y + 370, 100, 20));
    mb::Engine::Get().Reset();
  }
}

TEST_F(RationaleDialogTest, NoKeepsItOpenYesAsksAgainAndClosesIt) {
  PermissionsRationaleDialog* d = Open();
  mb::GUI::SimulateClick("No");
  Tick(2);
  EXPECT_TRUE(d->windowOpen);
  EXPECT_EQ(mb::Permission::requestCount(kPermission), 0);
  EXPECT_EQ(Windows().size(), 1u);

  mb::GUI::SimulateClick("Yes");
  Tick();
  EXPECT_FALSE(d->windowOpen);
  EXPECT_EQ(mb::Permission::requestCount(kPermission), 1);
  Tick();
  EXPECT_TRUE(mb::GUI::LastFrame().empty());  // closed: nothing drawn
}

// While the permission stays refused the manager puts a new dialog up after each "Yes"; the
// request that grants it takes the holder and its dialogs away.
TEST_F(RationaleDialogTest, TheManagerReopensItUntilThePermissionIsGranted) {
  mb::Settings::Set("PermissionsDenied", "true");
  mb::Settings::Set("PermissionGrantOnRequest", "3");  // start-up's, then two "Yes"
  mb::GameObject* t = mb::Resources::Load("AdsManager");
  ASSERT_NE(t, nullptr);
  AdsManager* m = mb::Instantiate(t)->GetComponent<AdsManager>();
  Run(2.1f);
  ASSERT_TRUE(m->dialog);
  EXPECT_EQ(mb::Permission::requestCount(kPermission), 1);
  ASSERT_EQ(m->dialog->GetComponents<PermissionsRationaleDialog>().size(), 1u);
  Tick();
  EXPECT_EQ(Windows().size(), 1u);

  mb::GUI::SimulateClick("Yes");
  Tick(3);
  ASSERT_TRUE(m->dialog);
  auto dialogs = m->dialog->GetComponents<PermissionsRationaleDialog>();
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_FALSE(dialogs[0]->windowOpen);
  EXPECT_TRUE(dialogs[1]->windowOpen);
  EXPECT_EQ(Windows().size(), 1u);  // only the open one draws

  mb::GUI::SimulateClick("Yes");
  Tick(3);
  EXPECT_EQ(mb::Permission::requestCount(kPermission), 3);
  EXPECT_FALSE(m->dialog);
  EXPECT_TRUE(mb::GUI::LastFrame().empty());
}

}  // namespace
}  // namespace menus_test
