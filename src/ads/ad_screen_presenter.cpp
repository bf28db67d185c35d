/*
 * Shows the current full-screen ad and banner by building one hidden UI tree up front and then
 * adjusting it every frame. The helper functions return JSON descriptions of the layers; Build
 * turns them into a canvas, connects the buttons and hides the layers. LateUpdate then polls the
 * SDK classes: ShowAd fills in text, picture and colours once when a new ad is noticed, while the
 * Update methods handle countdowns, motion and the banner. Taps go to the SDK's screen or to the
 * store page, and a layer disappears when a later poll no longer finds its ad. The element names
 * in the JSON and the slash-separated paths given to Part must match, because nothing else ties
 * the two together.
 */
#include "ads/ad_screen_presenter.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "ads/ads_manager.h"
#include "ads/promoted_icons.h"
#include "platform/core/log.h"
#include "platform/loop/time.h"
#include "platform/render/texture.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene_file.h"
#include "platform/sdk/ad_screen.h"
#include "platform/sdk/display_ads.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/image.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_json.h"

namespace {

using Json = nlohmann::json;

// ---------------------------------------------------------------------------------------------
// Look (art direction): dark navy backdrops, white cards, green primary buttons, gold for the
// reward; sizes in canvas units at the 1080-pixel short side.

constexpr float kBannerWidth = 960;   // the standard 320 x 50 banner at three canvas units
constexpr float kBannerHeight = 150;  // per banner point
constexpr float kSafeMargin = 32;
// The card and video sizes are used twice, to lay out the tree and as the natural size in
// FitToScreen, so a change here reaches both.
constexpr float kCardWidth = 860;  // the interstitial's card
constexpr float kCardHeight = 1000;
constexpr float kVideoWidth = 1000;  // the rewarded video with the game under it
constexpr float kVideoHeight = 1040;
constexpr float kFitMargin = 40;     // kept around them when the screen is short
constexpr float kCloseButton = 124;  // touch target of the close and skip buttons
// The close cross sits this far below the top edge, under the game's own top-right buttons
// (the pause button, 128, and the promoted icon, 190, from the 32 margin): in the corner a
// quick second tap after closing paused the level that came up under it.
constexpr float kCloseDrop = 250;
// Breaths per second: the sine in the Update methods is multiplied by two pi, so a full swing
// takes 1 / 1.6 = 0.625 seconds and the scale runs between 0.965 and 1.035.
constexpr float kPulsePerSecond = 1.6f;  // install buttons breathe to draw the eye
constexpr float kPulseScale = 0.035f;
constexpr float kVideoLoopSeconds = 2.4f;  // one pass of the road marks across the "video"
// Used both to create Mark0 to Mark6 and to space and move them in UpdateVideo.
constexpr int kRoadMarks = 7;
constexpr float kTwoPi = 2 * mb::math::kPi;

const Json kWhite = Json::array({1, 1, 1, 1});
const Json kInk = Json::array({0.11f, 0.14f, 0.22f, 1});    // text on white cards
const Json kMuted = Json::array({0.38f, 0.43f, 0.52f, 1});  // secondary text on white
const Json kSoft = Json::array({0.8f, 0.85f, 0.93f, 1});    // secondary text on dark
const Json kGoldText = Json::array({1.0f, 0.82f, 0.3f, 1});

using mb::ui::json::At;
using mb::ui::json::Node;
using mb::ui::json::Stretch;
using mb::ui::json::V2;

// A band across the parent's width (inset at the sides), `h` high, its top `top` below the
// parent's top edge.
Json Band(const std::string& name, float top, float h, float inset, Json components,
          Json children = Json::array()) {
  // The anchors stretch the band across the parent, so the width given is a difference from the
  // parent's: an inset of 48 on the 860-wide card gives -96, a band 764 wide. Y points up, hence
  // the negated top.
  return Node(name, V2(0, 1), V2(1, 1), V2(0.5f, 1), V2(0, -top), V2(-2 * inset, h), components,
              children);
}
// Raycasts are off by default so that decoration does not take taps meant for a button or backdrop
// beneath it; those pass true. With an empty sprite name the key is left out and the image is a
// plain coloured rectangle.
Json Img(const std::string& sprite, Json color = kWhite, bool raycast = false) {
  Json j = {{"type", "Image"}, {"color", color}, {"raycastTarget", raycast}};
  if (!sprite.empty()) j["sprite"] = sprite;
  return j;
}
Json Label(const std::string& text, float size, Json color = kWhite,
           const std::string& align = "MiddleCenter", bool shadow = true) {
  Json j = {{"type", "Text"},     {"text", text},   {"fontSize", size},
            {"alignment", align}, {"color", color}, {"raycastTarget", false}};
  if (shadow) {
    j["shadowOffset"] = V2(0, -3);
    j["shadowColor"] = Json::array({0, 0, 0, 0.5f});
  }
  return j;
}
// For texts whose length is not known when the tree is built, such as an ad's headline: the size
// may drop from maxSize to minSize, and what still does not fit is cut off rather than spilling
// over the next row.
Json FitLabel(const std::string& text, float maxSize, float minSize, Json color,
              const std::string& align = "MiddleCenter", bool shadow = true) {
  Json j = Label(text, maxSize, color, align, shadow);
  j["resizeTextForBestFit"] = true;
  j["resizeTextMaxSize"] = maxSize;
  j["resizeTextMinSize"] = minSize;
  j["verticalOverflow"] = "Truncate";
  return j;
}
// The button relies on an image beside it with raycasts on to receive the tap, so callers pair it
// with Img(..., true).
Json Btn() { return {{"type", "Button"}}; }
// Sits on the root of each full-screen layer, where LateUpdate drives its alpha to fade the whole
// layer at once.
Json Group(float alpha = 1) { return {{"type", "CanvasGroup"}, {"alpha", alpha}}; }
Json Raw() { return {{"type", "RawImage"}, {"raycastTarget", false}}; }

// The promoted game's picture: its downloaded icon, or a drawn stand-in (a bike on a tile) until
// the icon is there.
Json GamePicture(const std::string& name, float ax, float ay, float x, float y, float size) {
  // Both pictures fill the same square, and SetGamePicture switches on exactly one of them. The
  // bike's inset scales with the tile: at size 330 it is 66 on each side, leaving 198 for the
  // symbol.
  return At(name, ax, ay, x, y, size, size, Json::array(),
            Json::array(
                {Stretch("Fallback", 0, Json::array({Img("button_blue")}),
                         Json::array({Stretch("Symbol", size * 0.2f, Json::array({Img("bike")}))})),
                 Stretch("Icon", 0, Json::array({Raw()}))}));
}

Json Stars(const std::string& name, float ax, float ay, float x, float y, float starSize) {
  Json stars = Json::array();
  for (int i = 0; i < 5; ++i) {
    stars.push_back(At("Star" + std::to_string(i), 0, 0.5f, float(i) * (starSize + 6), 0, starSize,
                       starSize, Json::array({Img("star_gold")})));
  }
  // The extra 24 is the four gaps of 6 between five stars: with 50-unit stars the last one starts
  // at 224 and ends at 274, the full width.
  return At(name, ax, ay, x, y, 5 * starSize + 24, starSize, Json::array(), stars);
}

Json InstallButton(const std::string& name, float ax, float ay, float x, float y, float w, float h,
                   float textSize) {
  // The icon's offset and size follow the button's height, so the same builder serves both layers:
  // at height 140 the icon is 64.4 across and 44.8 from the left edge.
  return At(name, ax, ay, x, y, w, h, Json::array({Img("button_green", kWhite, true), Btn()}),
            Json::array({At("PlayIcon", 0, 0.5f, h * 0.32f, 0, h * 0.46f, h * 0.46f,
                            Json::array({Img("play")})),
                         Stretch("Label", 0, Json::array({Label("PLAY FREE", textSize)}))}));
}

Json AdBadge(const std::string& name, float ax, float ay, float x, float y, float w, float h,
             float textSize) {
  return At(name, ax, ay, x, y, w, h, Json::array({Img("pill", Json::array({1, 1, 1, 0.9f}))}),
            Json::array({Stretch(
                "Label", 0, Json::array({Label("Ad", textSize, kInk, "MiddleCenter", false)}))}));
}

// The interstitial: backdrop, glow, card, badge, close countdown and close button.
Json InterstitialTree() {
  const float heroH = 470;
  Json card = Json::array({
      Band("Hero", 18, heroH, 18,
           Json::array({Img("panel_header", Json::array({0.18f, 0.53f, 0.93f, 1}))}),
           Json::array({At("Shine", 0.5f, 0.5f, 0, 0, 420, 420,
                           Json::array({Img("circle", Json::array({1, 1, 1, 0.16f}))})),
                        GamePicture("Picture", 0.5f, 0.5f, 0, 0, 330)})),
      Band("Title", heroH + 46, 96, 48,
           Json::array({FitLabel("", 76, 44, kInk, "MiddleCenter", false)})),
      Band("Tagline", heroH + 146, 60, 48,
           Json::array({FitLabel("", 40, 28, kMuted, "MiddleCenter", false)})),
      Node("Rating", V2(0.5f, 1), V2(0.5f, 1), V2(0.5f, 1), V2(0, -(heroH + 222)), V2(520, 56),
           Json::array(),
           Json::array({Stars("Stars", 0, 0.5f, 0, 0, 50),
                        At("Score", 1, 0.5f, 0, 0, 210, 56,
                           Json::array({Label("4.8  FREE", 38, kMuted, "MiddleRight", false)}))})),
      InstallButton("Install", 0.5f, 0, 0, 44, 640, 140, 56),
  });
  // The backdrop comes first so the rest draws over it, and its raycast target catches presses
  // that miss the buttons. CloseWait and AdCloseButton share one rectangle; UpdateInterstitial
  // shows one or the other.
  return Stretch(
      "Interstitial", 0, Json::array({Group()}),
      Json::array({
          Stretch("Backdrop", 0,
                  Json::array({Img("", Json::array({0.04f, 0.06f, 0.12f, 1}), true)})),
          At("Card", 0.5f, 0.5f, 0, 0, kCardWidth, kCardHeight, Json::array({Img("panel")}), card),
          AdBadge("AdBadge", 0, 1, kSafeMargin, -kSafeMargin - 30, 100, 60, 36),
          At("CloseWait", 1, 1, -kSafeMargin, -kCloseDrop, kCloseButton, kCloseButton,
             Json::array({Img("circle", Json::array({0, 0, 0, 0.45f}))}),
             Json::array(
                 {Stretch("Ring", 6, Json::array({Img("ring", Json::array({1, 1, 1, 0.35f}))})),
                  Stretch("Seconds", 0, Json::array({Label("3", 52)}))})),
          At("AdCloseButton", 1, 1, -kSafeMargin, -kCloseDrop, kCloseButton, kCloseButton,
             Json::array(
                 {Img("circle_button", Json::array({0.16f, 0.19f, 0.27f, 0.92f}), true), Btn()}),
             Json::array({Stretch("Icon", 36, Json::array({Img("close")}))})),
      }));
}

// The rewarded video: backdrop, the "video" with its progress bar, the game under it, the
// countdown and the skip button.
Json VideoTree() {
  // As in the interstitial, the rows hang from this height and the button from the bottom: the tag
  // line ends at 562 + 212 + 56 = 830 and the button starts at 1040 - 20 - 128 = 892.
  const float screenH = 562;
  Json marks = Json::array();
  for (int i = 0; i < kRoadMarks; ++i) {
    // All marks start at x 0; UpdateVideo gives each its real place every frame the video is up.
    // They are anchored to the road's left edge, which is what its x values are measured from.
    marks.push_back(At("Mark" + std::to_string(i), 0, 0, 0, 70, 120, 16,
                       Json::array({Img("pill", Json::array({1, 1, 1, 0.85f}))})));
  }
  Json screen = Json::array({
      Band("Sky", 0, screenH * 0.62f, 0, Json::array({Img("", Json::array({1, 1, 1, 0.08f}))})),
      Node("Road", V2(0, 0), V2(1, 0), V2(0.5f, 0), V2(0, 24), V2(0, 150),
           Json::array({Img("", Json::array({0.2f, 0.24f, 0.32f, 1}))}), marks),
      At("Sun", 1, 1, -120, -70, 110, 110,
         Json::array({Img("circle", Json::array({1, 0.93f, 0.6f, 0.9f}))})),
      GamePicture("Picture", 0.5f, 0.5f, 0, 40, 280),
      Node("Progress", V2(0, 0), V2(1, 0), V2(0.5f, 0), V2(0, 0), V2(0, 14),
           Json::array({Img("", Json::array({0, 0, 0, 0.5f}))}),
           Json::array({Stretch("Fill", 0,
                                Json::array({{{"type", "Image"},
                                              {"color", Json::array({1.0f, 0.76f, 0.18f, 1})},
                                              {"raycastTarget", false},
                                              {"imageType", "Filled"},
                                              {"fillMethod", "Horizontal"},
                                              {"fillAmount", 0}}}))})),
  });
  // The mask on Screen cuts off the road marks, which travel past both side edges; without it they
  // would be seen jumping from one end to the other.
  Json group = Json::array({
      Band("Screen", 0, screenH, 0,
           Json::array({Img("", Json::array({0.18f, 0.53f, 0.93f, 1})), {{"type", "RectMask2D"}}}),
           screen),
      Node("RewardHint", V2(0.5f, 1), V2(0.5f, 1), V2(0.5f, 1), V2(0, -(screenH + 34)), V2(760, 60),
           Json::array(),
           Json::array({At("Gift", 0, 0.5f, 0, 0, 60, 60,
                           Json::array({Img("gift", Json::array({1.0f, 0.76f, 0.18f, 1}))})),
                        Node("Text", V2(0, 0), V2(1, 1), V2(0, 0.5f), V2(80, 0), V2(-80, 0),
                             Json::array({FitLabel("Watch to the end to get your reward", 38, 26,
                                                   kGoldText, "MiddleLeft")}))})),
      Band("Title", screenH + 120, 90, 40, Json::array({FitLabel("", 72, 44, kWhite)})),
      Band("Tagline", screenH + 212, 56, 40, Json::array({FitLabel("", 38, 26, kSoft)})),
      InstallButton("Install", 0.5f, 0, 0, 20, 560, 128, 50),
  });
  return Stretch(
      "Video", 0, Json::array({Group()}),
      Json::array({
          Stretch("Backdrop", 0,
                  Json::array({Img("", Json::array({0.01f, 0.02f, 0.05f, 1}), true)})),
          At("Group", 0.5f, 0.5f, 0, 0, kVideoWidth, kVideoHeight, Json::array(), group),
          At("Countdown", 1, 1, -kSafeMargin, -kSafeMargin, 360, 104,
             Json::array({Img("pill", Json::array({1, 1, 1, 0.12f}))}),
             Json::array(
                 {At("Clock", 0, 0.5f, 24, 0, 60, 60, Json::array({Img("clock", kGoldText)})),
                  Node("Text", V2(0, 0), V2(1, 1), V2(0, 0.5f), V2(98, 0), V2(-122, -50),
                       Json::array({FitLabel("Reward in 5", 38, 24, kWhite, "MiddleLeft")}))})),
          At("AdSkipButton", 0, 1, kSafeMargin, -kSafeMargin, 250, kCloseButton - 20,
             Json::array({Img("pill_button", Json::array({0.3f, 0.33f, 0.4f, 0.9f}), true), Btn()}),
             Json::array(
                 {Node("Label", V2(0, 0), V2(1, 1), V2(0, 0.5f), V2(34, 0), V2(-100, 0),
                       Json::array({Label("Skip", 44, kWhite, "MiddleLeft")})),
                  At("Chevron", 1, 0.5f, -26, 0, 52, 52, Json::array({Img("chevron_right")}))})),
      }));
}

Json BannerTree() {
  // The picture is 118 wide, so the texts start at 158. The 270 kept free on the right holds the
  // 230-wide button, its margin of 20 and a gap of 20: the texts end at 690 and the button starts
  // at 710.
  const float pic = kBannerHeight - 32;
  Json body = Json::array({
      GamePicture("Picture", 0, 0.5f, 16, 0, pic),
      Node("Title", V2(0, 0.5f), V2(1, 0.5f), V2(0, 0), V2(pic + 40, -2), V2(-(pic + 40) - 270, 56),
           Json::array({FitLabel("", 42, 28, kInk, "LowerLeft", false)})),
      Node("Caption", V2(0, 0.5f), V2(1, 0.5f), V2(0, 1), V2(pic + 40, -8),
           V2(-(pic + 40) - 270, 44),
           Json::array({FitLabel("Free  -  Toy City Games", 30, 22, kMuted, "UpperLeft", false)})),
      At("BannerInstall", 1, 0.5f, -20, 0, 230, 96,
         Json::array({Img("button_green", kWhite, true), Btn()}),
         Json::array({Stretch("Label", 0, Json::array({Label("INSTALL", 36)}))})),
      AdBadge("AdBadge", 0, 1, 6, -6, 54, 32, 22),
  });
  // A plain strip, as banners are: square corners, a soft shadow below it.
  body.insert(body.begin(), Stretch("Shadow", 0, Json::array({Img("shadow")})));
  // Goes in at index 1, after the shadow and before the picture and texts: at the front it would
  // lie under the shadow, at the end it would cover the content.
  body.insert(body.begin() + 1,
              Stretch("Face", 0, Json::array({Img("", Json::array({0.97f, 0.98f, 1, 1}))})));
  // The root's image is fully transparent and is there as a raycast target, which makes the whole
  // strip a button. BannerInstall has its own button on top, bound to the same action.
  return At("Banner", 0.5f, 1, 0, 0, kBannerWidth, kBannerHeight,
            Json::array({Img("", Json::array({0, 0, 0, 0}), true), Btn()}), body);
}

// The average colour of an icon's opaque pixels, a little darker: the ad's hero colour.
mb::Color HeroColor(const mb::Texture* t) {
  // The same blue that the hero and video screen are built with, used when there is no icon or no
  // pixel to average.
  const mb::Color fallback{0.18f, 0.53f, 0.93f, 1};
  if (!t || t->pixels().empty()) return fallback;
  const auto& px = t->pixels();
  double r = 0, g = 0, b = 0, w = 0;
  // Pixels are read as four bytes, red, green, blue and alpha. Each counts by its alpha, so a
  // half-transparent edge pixel weighs half; the i + 3 test ignores an incomplete last pixel.
  for (size_t i = 0; i + 3 < px.size(); i += 4) {
    const double a = px[i + 3] / 255.0;
    r += px[i] * a;
    g += px[i + 1] * a;
    b += px[i + 2] * a;
    w += a;
  }
  // A completely transparent icon has no weight, and the division below would be by zero.
  if (w <= 0) return fallback;
  // One factor does three jobs: divides by the total weight, brings 0..255 to 0..1 and darkens to
  // 85%. An icon of solid (200, 100, 50) comes out as about (0.67, 0.33, 0.17).
  const float k = float(0.85 / (255.0 * w));
  return {float(r) * k, float(g) * k, float(b) * k, 1};
}

// Accepts null, as do SetColor and SetScale, so the result of Part can be passed straight in and a
// missing element is simply skipped.
void SetText(mb::GameObject* o, const std::string& text) {
  if (!o) return;
  if (auto* t = o->GetComponent<mb::Text>()) t->text = text;
}

void SetColor(mb::GameObject* o, const mb::Color& c) {
  if (!o) return;
  if (auto* g = o->GetComponent<mb::Graphic>()) g->color = c;
}

void SetScale(mb::GameObject* o, float s) {
  if (o) o->transform().setLocalScale({s, s, 1});
}

float Now() { return mb::Time::unscaledTime(); }

}  // namespace

void AdScreenPresenter::Reflect(mb::Reflector& r) {
  r.Field("sortingOrder", &AdScreenPresenter::sortingOrder);
  r.Field("fadeInSeconds", &AdScreenPresenter::fadeInSeconds);
  r.Method("CloseAd", &AdScreenPresenter::CloseAd);
  r.Method("SkipAd", &AdScreenPresenter::SkipAd);
  r.Method("InstallAd", &AdScreenPresenter::InstallAd);
  r.Method("OpenBanner", &AdScreenPresenter::OpenBanner);
}

void AdScreenPresenter::Awake() { Build(); }

void AdScreenPresenter::OnDestroy() {
  // The reference is null here if Build failed.
  if (mb::GameObject* c = canvas_.get()) mb::Destroy(c);
}

// Runs once, from Awake. sortingOrder is copied into the canvas description here, so changing the
// field later does not move the canvas. The banner is listed first so that the full-screen layers
// draw over it.
void AdScreenPresenter::Build() {
  Json root = {{"name", "AdScreens"},
               {"components", Json::array({{{"type", "Canvas"},
                                            {"sortingOrder", sortingOrder},
                                            {"matchMode", "ShorterSide"},
                                            {"referenceResolution", V2(1920, 1080)}}})},
               {"children", Json::array({BannerTree(), InterstitialTree(), VideoTree()})}};
  std::string error;
  mb::GameObject* tree = mb::SceneFile::BuildTemplate(root, "ad screens", error);
  // On failure canvas_ stays null: LateUpdate returns at once and Part finds nothing, so no ad is
  // drawn but the SDK's ads still run their course.
  if (!tree) {
    mb::Log::Error("ad screens cannot be built: " + error);
    return;
  }
  // The live canvas is a copy placed under this component's object. The template is dropped right
  // after, so listeners have to be bound to the copy, as Part does by searching from canvas_.
  mb::GameObject* canvas = mb::Instantiate(tree, &transform());
  mb::SceneFile::Discard({tree});
  canvas->setName("AdScreens");
  canvas_ = canvas;

  // The listeners live in the buttons, so they hold this checked reference instead of a bare
  // pointer and do nothing once the presenter is gone.
  mb::Ref<AdScreenPresenter> self(this);
  auto bind = [&](const std::string& path, void (AdScreenPresenter::*action)()) {
    mb::GameObject* o = Part(path);
    auto* button = o ? o->GetComponent<mb::Button>() : nullptr;
    // A path that no longer matches the tree is passed over without a log line, and that button
    // then does nothing. Rename an element and its path here together.
    if (!button) return;
    button->onClick.AddListener([self, action] {
      if (AdScreenPresenter* p = self.get()) (p->*action)();
    });
  };
  bind("Interstitial/AdCloseButton", &AdScreenPresenter::CloseAd);
  bind("Interstitial/Card/Install", &AdScreenPresenter::InstallAd);
  bind("Video/AdSkipButton", &AdScreenPresenter::SkipAd);
  bind("Video/Group/Install", &AdScreenPresenter::InstallAd);
  bind("Banner", &AdScreenPresenter::OpenBanner);
  bind("Banner/BannerInstall", &AdScreenPresenter::OpenBanner);
  // Hidden until LateUpdate finds something to show; otherwise the layers could appear with empty
  // titles.
  for (const char* part : {"Banner", "Interstitial", "Video"}) {
    if (mb::GameObject* o = Part(part)) o->SetActive(false);
  }
}

// Looks the element up by its path below the canvas on each call, and returns null if the canvas
// or any step of the path is missing. Callers must check for null or use the tolerant setters.
mb::GameObject* AdScreenPresenter::Part(const std::string& path) const {
  mb::GameObject* c = canvas_.get();
  mb::Transform* t = c ? c->transform().Find(path) : nullptr;
  return t ? &t->gameObject() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Buttons

void AdScreenPresenter::CloseAd() {
  // Only tells the SDK; the layer is hidden by LateUpdate once Current() stops returning this ad.
  // Without a current ad the tap does nothing.
  if (mb::AdScreen* s = mb::AdScreens::Current()) s->Close();
}

void AdScreenPresenter::SkipAd() {
  if (mb::AdScreen* s = mb::AdScreens::Current()) s->Skip();
}

void AdScreenPresenter::InstallAd() {
  // The package stays set after an ad ends and is empty only before the first one or when an ad
  // names none. Opening the store page does not close the ad.
  if (!adPackage_.empty()) promoted::OpenStorePage(adPackage_);
}

void AdScreenPresenter::OpenBanner() {
  if (!bannerPackage_.empty()) promoted::OpenStorePage(bannerPackage_);
}

// ---------------------------------------------------------------------------------------------
// Drawing

void AdScreenPresenter::SetGamePicture(const std::string& path, const std::string& package) {
  std::shared_ptr<mb::Texture> icon;
  for (const auto& d : promoted::Current()) {
    // There is no early exit, so if the feed lists a package twice, the last entry with an image
    // wins.
    if (d.PackageName == package && d.Image) icon = d.Image;
  }
  if (mb::GameObject* o = Part(path + "/Icon")) {
    o->SetActive(icon != nullptr);
    if (auto* raw = o->GetComponent<mb::RawImage>()) raw->texture = icon;
  }
  if (mb::GameObject* o = Part(path + "/Fallback")) o->SetActive(icon == nullptr);
  // Stored even when null: ShowAd reads it for the hero colour, and UpdateBanner takes a null
  // entry as the sign to keep looking for the icon.
  iconOf_[package] = icon;
}

void AdScreenPresenter::ShowAd(const mb::AdScreen& screen) {
  adPackage_ = screen.package();
  const bool video = screen.kind() == mb::AdScreenKind::RewardedVideo;
  const std::string base = video ? "Video/Group" : "Interstitial/Card";
  SetText(Part(base + "/Title"), screen.headline());
  SetText(Part(base + "/Tagline"), screen.tagline());
  // Has to come before the colours are worked out, since it fills the iconOf_ entry that HeroColor
  // reads just below.
  SetGamePicture(base + (video ? "/Screen/Picture" : "/Hero/Picture"), adPackage_);
  // The game's own colour runs through the ad: the picture's backing and a tint of the
  // backdrop.
  const mb::Color hero = HeroColor(iconOf_[adPackage_].get());
  const mb::Color night{0.04f, 0.06f, 0.12f, 1};
  // The share of the way from the night colour to the hero colour. With the fallback blue, an
  // interstitial's backdrop is about (0.06, 0.14, 0.25): red, for example, is 0.04 + 0.14 * 0.16 =
  // 0.062.
  const float tint = video ? 0.08f : 0.16f;
  const mb::Color backdrop{night.r + (hero.r - night.r) * tint, night.g + (hero.g - night.g) * tint,
                           night.b + (hero.b - night.b) * tint, 1};
  SetColor(Part(video ? "Video/Backdrop" : "Interstitial/Backdrop"), backdrop);
  SetColor(Part(video ? "Video/Group/Screen" : "Interstitial/Card/Hero"), hero);
}

void AdScreenPresenter::LateUpdate() {
  if (!canvas_) return;
  mb::AdScreen* s = mb::AdScreens::Current();
  // The pointer alone is not enough, because a new ad may occupy the same address as the last. If
  // the previous frame saw 5 seconds elapsed and this one sees 0, it is treated as new, and its
  // content and fade start over.
  if (s && (s != shown_ || s->elapsedSeconds() < shownElapsed_)) {
    ShowAd(*s);
    shownSince_ = Now();
  }
  // Recorded even when there is no ad, so an ad that comes back at the same address after an empty
  // frame counts as new.
  shown_ = s;
  shownElapsed_ = s ? s->elapsedSeconds() : 0;
  const bool interstitial = s && s->kind() == mb::AdScreenKind::Interstitial;
  const bool video = s && s->kind() == mb::AdScreenKind::RewardedVideo;
  if (mb::GameObject* o = Part("Interstitial")) o->SetActive(interstitial);
  if (mb::GameObject* o = Part("Video")) o->SetActive(video);
  if (s) {
    const float shownSeconds = Now() - shownSince_;
    // Rises in a straight line: with 0.2 seconds set, the layer is a quarter opaque after 0.05. A
    // value of zero or less shows it at once and avoids dividing by zero.
    const float fade = fadeInSeconds > 0 ? std::min(1.0f, shownSeconds / fadeInSeconds) : 1.0f;
    mb::GameObject* layer = Part(interstitial ? "Interstitial" : "Video");
    if (auto* group = layer ? layer->GetComponent<mb::CanvasGroup>() : nullptr) group->alpha = fade;
    // Repeated every frame, so the ad follows a rotated or resized screen.
    FitToScreen(interstitial ? "Interstitial/Card" : "Video/Group",
                interstitial ? kCardWidth : kVideoWidth, interstitial ? kCardHeight : kVideoHeight);
    if (interstitial) UpdateInterstitial(*s, shownSeconds);
    if (video) UpdateVideo(*s, shownSeconds);
  }
  // Outside the ad check, because a banner comes and goes independently of full-screen ads.
  UpdateBanner();
}

// Landscape screens are shorter than the card: it shrinks (about its centre) to fit.
void AdScreenPresenter::FitToScreen(const std::string& path, float width, float height) {
  mb::GameObject* c = canvas_.get();
  auto* rt = c ? c->GetComponent<mb::RectTransform>() : nullptr;
  if (!rt) return;
  // On a 1920 x 1080 canvas this leaves 1840 x 1000: the interstitial's card just fits at scale 1,
  // while the 1040-high video group shrinks to about 0.96.
  const mb::Vector2 room = rt->size() - mb::Vector2(2 * kFitMargin);
  // The tighter direction decides. The upper limit keeps the card from growing on large screens;
  // the lower one keeps the scale positive when the canvas is smaller than the margins.
  SetScale(Part(path), std::clamp(std::min(room.x / width, room.y / height), 0.1f, 1.0f));
}

void AdScreenPresenter::UpdateInterstitial(const mb::AdScreen& screen, float shownSeconds) {
  const bool canClose = screen.canClose();
  if (mb::GameObject* o = Part("Interstitial/AdCloseButton")) o->SetActive(canClose);
  if (mb::GameObject* o = Part("Interstitial/CloseWait")) o->SetActive(!canClose);
  // Rounded up, so 2.2 seconds left reads as 3. The floor of 1 below keeps the countdown from
  // showing 0 while closing is still not allowed.
  const int wait = int(std::ceil(screen.secondsUntilClose()));
  SetText(Part("Interstitial/CloseWait/Seconds"), std::to_string(std::max(1, wait)));
  const float pulse = 1 + kPulseScale * std::sin(shownSeconds * kPulsePerSecond * kTwoPi);
  // The pulse is set on the button and the fit on the card around it, so the two scales combine
  // instead of overwriting each other.
  SetScale(Part("Interstitial/Card/Install"), pulse);
}

void AdScreenPresenter::UpdateVideo(const mb::AdScreen& screen, float shownSeconds) {
  const float left = screen.secondsLeft();
  // The full length is put together from the two parts: 2 seconds played and 3 left make 5, which
  // fills 0.4 of the bar and reads "Reward in 3". A total of zero counts as a full bar.
  const float total = screen.elapsedSeconds() + left;
  const int secondsLeft = int(std::ceil(left));
  SetText(Part("Video/Countdown/Text"), "Reward in " + std::to_string(secondsLeft));
  if (mb::GameObject* o = Part("Video/Group/Screen/Progress/Fill")) {
    if (auto* fill = o->GetComponent<mb::Image>()) {
      fill->fillAmount = total > 0 ? std::clamp(screen.elapsedSeconds() / total, 0.0f, 1.0f) : 1.0f;
    }
  }
  if (mb::GameObject* o = Part("Video/AdSkipButton")) o->SetActive(screen.canSkip());

  // The "video": road marks stream past under the game's bobbing picture.
  mb::GameObject* screenObj = Part("Video/Group/Screen");
  auto* screenRect = screenObj ? screenObj->GetComponent<mb::RectTransform>() : nullptr;
  // Without a rectangle to measure, the video group's design width of 1000 is used.
  const float width = screenRect ? screenRect->size().x : 1000;
  // The marks circulate on a loop 240 longer than the screen, 120 beyond each side. At width 1000
  // the loop is 1240, and seven marks sit about 177 apart.
  const float spacing = (width + 240) / float(kRoadMarks);
  const float phase = std::fmod(shownSeconds / kVideoLoopSeconds, 1.0f);
  for (int i = 0; i < kRoadMarks; ++i) {
    mb::GameObject* mark = Part("Video/Group/Screen/Road/Mark" + std::to_string(i));
    auto* rt = mark ? mark->GetComponent<mb::RectTransform>() : nullptr;
    if (!rt) continue;
    // Two loop lengths are added because fmod keeps the sign of its input, and the first two terms
    // can go below zero. For mark 0 at width 1000 and phase 0.25: 0 - 310 + 2480 = 2170, modulo
    // 1240 is 930, less 120 gives x 810. At phase 0.5 it is 500, so marks move left and wrap out
    // of sight.
    float x =
        std::fmod(float(i) * spacing - phase * (width + 240) + 2 * (width + 240), width + 240) -
        120;
    rt->setAnchoredPosition({x, 67});
  }
  if (mb::GameObject* pic = Part("Video/Group/Screen/Picture")) {
    if (auto* rt = pic->GetComponent<mb::RectTransform>()) {
      // The absolute value makes the picture bounce rather than sway: it rises from its built
      // height of 40 to 76 and drops back. The tilt below uses the signed sine, so it leans the
      // other way on each successive hop.
      const float bob = std::fabs(std::sin(shownSeconds * 2.6f)) * 36;
      rt->setAnchoredPosition({0, 40 + bob});
    }
    pic->transform().setLocalRotation(mb::math::Euler(0, 0, 4 * std::sin(shownSeconds * 2.6f)));
  }
  const float pulse = 1 + kPulseScale * std::sin(shownSeconds * kPulsePerSecond * kTwoPi);
  SetScale(Part("Video/Group/Install"), pulse);
}

void AdScreenPresenter::UpdateBanner() {
  const mb::BannerView* b = mb::BannerView::Visible();
  mb::GameObject* banner = Part("Banner");
  if (!banner) return;
  banner->SetActive(b != nullptr);
  if (!b) {
    // Forgetting the pointer makes the next banner refresh fully, even if it sits at the same
    // address.
    banner_ = nullptr;
    return;
  }
  // A new banner, or its icon arrived since it was put up.
  const bool iconArrived = !iconOf_[b->package()] && [&] {
    // Reached only while no icon is stored for the package. The lookup before it adds a null entry
    // for a package not seen yet, so a new banner also takes this path.
    for (const auto& d : promoted::Current()) {
      if (d.PackageName == b->package() && d.Image) return true;
    }
    return false;
  }();
  // The headline is compared too, because a changed banner can keep its address. When none of the
  // three conditions holds, the texts and picture are left alone.
  if (b != banner_ || b->headline() != bannerHeadline_ || iconArrived) {
    banner_ = b;
    bannerHeadline_ = b->headline();
    bannerPackage_ = b->package();
    SetText(Part("Banner/Title"), b->headline());
    SetGamePicture("Banner/Picture", bannerPackage_);
  }
}
