/*
 * Builds two sample UI screens, a riding HUD and a level-select menu, filled with fixed demo
 * values. Small helpers return JSON for single components and nodes; each screen nests these into
 * one canvas object and hands it to Build, which loads it as a scene and finds the new object by
 * name. The menu then gets its poster textures, which are made in memory and so are set on the
 * live components after loading. The gallery registers the UI types before building, so that the
 * component names in the JSON can be resolved.
 */
#include "sample_screens.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/render/texture.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene_file.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/ui_json.h"

namespace mb::gallery {

namespace {

using Json = nlohmann::json;

using ui::json::At;
using ui::json::Node;
using ui::json::Stretch;
using ui::json::V2;

// Raycasts are off by default so that decorations do not take taps; the image that backs a button
// passes true.
Json Img(const std::string& sprite, Json color = Json::array({1, 1, 1, 1}), bool raycast = false) {
  // Each inner pair starts with a string, so nlohmann reads the list as an object and not as an
  // array of arrays.
  return {{"type", "Image"},
          {"sprite", sprite},
          {"color", color},
          {"raycastTarget", raycast},
          {"preserveAspect", true}};
}
Json Label(const std::string& text, float size, const std::string& align = "MiddleCenter",
           Json color = Json::array({1, 1, 1, 1})) {
  // The text is no raycast target, so a tap on a button's caption reaches the button's image
  // behind it.
  return {
      {"type", "Text"}, {"text", text},      {"fontSize", size},       {"alignment", align},
      {"color", color}, {"outlineWidth", 3}, {"raycastTarget", false}, {"shadowOffset", V2(0, -4)}};
}
// Best fit between two sizes: long scores shrink instead of wrapping.
Json Fit(Json label, float minSize, float maxSize) {
  // Works on its own copy of the label, so the caller's JSON stays as it was.
  label["resizeTextForBestFit"] = true;
  label["resizeTextMinSize"] = minSize;
  label["resizeTextMaxSize"] = maxSize;
  return label;
}
// The double braces matter: with single ones this would be an array of two strings, not an object
// with a type.
Json Btn() { return {{"type", "Button"}}; }
Json Icon(const std::string& name, float size, const std::string& sprite,
          Json color = Json::array({1, 1, 1, 1})) {
  return At(name, 0.5f, 0.5f, 0, 0, size, size, Json::array({Img(sprite, color)}));
}
// A half-transparent round driving button with an icon, anchored at a bottom corner.
Json DriveButton(const std::string& name, float ax, float x, const std::string& icon, Json tint) {
  // The tint's alpha makes the button see-through. The x offset is positive from the left edge (ax
  // 0) and negative from the right one (ax 1).
  Json bg = Img("circle_button", tint, true);
  return At(name, ax, 0, x, 40, 230, 230, Json::array({bg, Btn()}),
            Json::array({Icon(name + "Icon", 120, icon, Json::array({1, 1, 1, 0.95f}))}));
}
const Json kWhite = Json::array({1, 1, 1, 1});
const Json kGlass = Json::array({0.1f, 0.13f, 0.2f, 0.5f});  // half-transparent over the 3D view

// Anchors at the corner given by ax and ay, with offsets pointing inwards. The icon takes half the
// size: 62 units on a 124-unit button.
Json RoundButton(const std::string& name, float ax, float ay, float x, float y, float size,
                 const std::string& sprite, const std::string& icon, const Json& tint) {
  return At(name, ax, ay, x, y, size, size, Json::array({Img(sprite, tint, true), Btn()}),
            Json::array({Icon(name + "Icon", size * 0.5f, icon)}));
}

// Expects a string "name" in the root. Returns null after logging if the load fails. The result is
// looked up by that name, so another object of the same name in the scene could be returned
// instead.
GameObject* Build(const Json& root) {
  Json doc = {{"objects", Json::array({root})}};
  std::string error;
  if (!SceneFile::LoadIntoSceneFromText(doc.dump(), "sample " + root["name"].get<std::string>(),
                                        error)) {
    Log::Error(error);
    return nullptr;
  }
  return GameObject::Find(root["name"].get<std::string>());
}

// The seed must not be negative, since % keeps the sign and would index before the table.
std::shared_ptr<Texture> PromoTexture(int seed) {
  // A little poster: a diagonal two-colour gradient with a disc, different for each slot.
  const int n = 64;
  // Each row holds two RGB colours: the first three numbers for the corner at pixel (0, 0), the
  // last three for the opposite one.
  const float hues[3][6] = {{0.95f, 0.45f, 0.2f, 0.98f, 0.8f, 0.3f},
                            {0.2f, 0.6f, 0.95f, 0.5f, 0.9f, 0.95f},
                            {0.6f, 0.3f, 0.9f, 0.95f, 0.4f, 0.7f}};
  const float* h = hues[seed % 3];
  std::vector<uint8_t> px(size_t(n) * n * 4);
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      // Runs from 0 to 126/128, about 0.98, along the diagonal.
      float t = float(x + y) / float(2 * n);
      float dx = float(x) - n * 0.5f, dy = float(y) - n * 0.55f;
      // The limit is 4096 * 0.08, about 328, so the disc has a radius of some 18 pixels.
      bool disc = dx * dx + dy * dy < n * n * 0.08f;
      for (int c = 0; c < 3; ++c) {
        // The channels stay within 0 to 1, so the byte cannot overflow. Green with seed 0 goes
        // from 0.45 (114) to about 0.79 (202) at the last pixel.
        float v = disc ? 1.0f : h[c] + (h[c + 3] - h[c]) * t;
        px[size_t(y * n + x) * 4 + size_t(c)] = uint8_t(v * 255);
      }
      px[size_t(y * n + x) * 4 + 3] = 255;
    }
  }
  return Texture::FromPixels(n, n, std::move(px));
}

}  // namespace

// Returns the HUD's canvas object, or null if loading failed. The pieces are collected in kids and
// become the canvas's children in that order.
GameObject* BuildSampleHud() {
  const Json panel = Json::array({0.09f, 0.12f, 0.19f, 0.78f});
  Json kids = Json::array();
  // Score with a coin, top left.
  // Sizes fit a portrait screen too: the canvas is 1080 units wide there.
  kids.push_back(
      At("Score", 0, 1, 32, -32, 310, 112, Json::array({Img("panel", panel)}),
         Json::array({At("CoinIcon", 0, 0.5f, 14, 0, 80, 80, Json::array({Img("coin")})),
                      Node("ScoreText", V2(0, 0), V2(1, 1), V2(0, 0.5f), V2(106, 0), V2(-118, 0),
                           Json::array({Fit(Label("$1200", 56, "MiddleLeft"), 30, 56)}))})));
  // Lives as hearts under it.
  kids.push_back(
      At("Lives", 0, 1, 40, -160, 240, 72, Json::array(),
         Json::array({At("Heart1", 0, 0.5f, 0, 0, 72, 72, Json::array({Img("heart")})),
                      At("Heart2", 0, 0.5f, 84, 0, 72, 72, Json::array({Img("heart")})),
                      At("Heart3", 0, 0.5f, 168, 0, 72, 72, Json::array({Img("heart_empty")}))})));
  // Timer with its bar, top centre.
  Json bar = Json::array({Img("bar_back")});
  // Shows its level through fillAmount: 0.72 of the 316-unit bar is about 227 units. The boost bar
  // below uses scale instead.
  Json fillImage = {{"type", "Image"},
                    {"sprite", "bar_fill"},
                    {"color", Json::array({0.22f, 0.76f, 0.34f, 1})},
                    {"raycastTarget", false},
                    {"imageType", "Filled"},
                    {"fillMethod", "Horizontal"},
                    {"fillAmount", 0.72f}};
  // The text box is 28 units shorter than the panel and moved up by 14, so it keeps to the top and
  // leaves the lower 28 units free. The bar lies 16 to 36 units above the panel's bottom.
  kids.push_back(
      At("Timer", 0.5f, 1, 0, -32, 360, 132, Json::array({Img("panel", panel)}),
         Json::array(
             {Node("TimerText", V2(0, 0), V2(1, 1), V2(0.5f, 0.5f), V2(0, 14), V2(0, -28),
                   Json::array({Label("01:25:40", 60)})),
              Node("TimerBarBack", V2(0.5f, 0), V2(0.5f, 0), V2(0.5f, 0), V2(0, 16), V2(316, 20),
                   bar, Json::array({Stretch("TimerBar", 0, Json::array({fillImage}))}))})));
  // Pause and the small bike buttons, top right.
  kids.push_back(RoundButton("Pause", 1, 1, -32, -32, 124, "circle_blue", "pause", kWhite));
  // The small buttons share a centre line with Pause: 44 + 50 = 94 units from the right edge, as
  // 32 + 62 does. Change one size and its x offset has to follow.
  kids.push_back(
      RoundButton("CameraSwitch", 1, 1, -44, -172, 100, "circle_button", "camera", kGlass));
  kids.push_back(
      RoundButton("PoliceLights", 1, 1, -44, -284, 100, "circle_button", "siren", kGlass));
  kids.push_back(
      RoundButton("ResetBike", 1, 1, -44, -396, 100, "circle_button", "restart", kGlass));
  // The dashboard above the right-hand driving buttons: rev gauge with needle, speed, gear,
  // boost bar.
  Json needle = At("Needle", 0.5f, 0.5f, 0, 0, 250, 250,
                   Json::array({Img("needle", Json::array({1, 0.32f, 0.25f, 1}))}));
  // Set before the needle goes into the dashboard below, because the JSON list takes a copy.
  needle["rotation"] = Json::array({0, 0, 40});
  Json boost = {{"type", "Image"},
                {"sprite", "bar_fill"},
                {"color", Json::array({1.0f, 0.76f, 0.18f, 1})},
                {"raycastTarget", false}};
  Json boostBar =
      Node("BoostBar", V2(0, 0), V2(1, 1), V2(0, 0.5f), V2(0, 0), V2(0, 0), Json::array({boost}));
  // The pivot is at the left end, so scaling keeps that end in place: 0.6 of 260 leaves 156 units.
  // A centred pivot would shrink the bar from both sides.
  boostBar["scale"] = Json::array({0.6f, 1, 1});
  kids.push_back(At(
      "Dashboard", 1, 0, -40, 296, 280, 280, Json::array({Img("gauge")}),
      Json::array(
          {needle,
           Node("SpeedText", V2(0.5f, 0.5f), V2(0.5f, 0.5f), V2(0.5f, 0.5f), V2(0, -62),
                V2(200, 70), Json::array({Label("87", 60)})),
           Node("GearText", V2(0.5f, 0.5f), V2(0.5f, 0.5f), V2(0.5f, 0.5f), V2(0, 52), V2(80, 60),
                Json::array({Label("3", 48, "MiddleCenter", Json::array({0.3f, 1, 0.4f, 1}))})),
           Node("BoostBack", V2(0.5f, 0), V2(0.5f, 0), V2(0.5f, 1), V2(0, -12), V2(260, 22),
                Json::array({Img("bar_back")}), Json::array({boostBar}))})));
  // The driving buttons, large and half transparent under the thumbs.
  kids.push_back(DriveButton("SteerLeft", 0, 40, "chevron_left", kGlass));
  // Starts 30 units after SteerLeft, which ends at 40 + 230 = 270.
  kids.push_back(DriveButton("SteerRight", 0, 300, "chevron_right", kGlass));
  // On a canvas 1080 units wide this starts at 1080 - 530 = 550, just clear of SteerRight, which
  // ends at 530.
  kids.push_back(DriveButton("Brake", 1, -300, "pedal", Json::array({0.91f, 0.25f, 0.23f, 0.55f})));
  kids.push_back(
      DriveButton("Accelerate", 1, -40, "arrow_up", Json::array({0.22f, 0.76f, 0.34f, 0.6f})));

  Json root = {{"name", "SampleHud"},
               {"components", Json::array({{{"type", "Canvas"}, {"sortingOrder", 0}}})},
               {"children", kids}};
  return Build(root);
}

// Returns the menu's canvas object, or null if loading failed.
GameObject* BuildSampleMenu() {
  Json kids = Json::array();
  kids.push_back(Stretch(
      "Backdrop", 0,
      Json::array({{{"type", "Image"}, {"color", Json::array({0.04f, 0.07f, 0.15f, 0.62f})}}})));
  kids.push_back(Node("Title", V2(0.5f, 1), V2(0.5f, 1), V2(0.5f, 1), V2(0, -150), V2(1000, 120),
                      Json::array({Label("SELECT LEVEL", 96)})));
  const Json panel = Json::array({0.09f, 0.12f, 0.19f, 0.85f});
  kids.push_back(
      At("Coins", 0, 1, 32, -40, 330, 100, Json::array({Img("panel", panel)}),
         Json::array({At("CoinIcon", 0, 0.5f, 14, 0, 76, 76, Json::array({Img("coin")})),
                      Node("CoinsText", V2(0, 0), V2(1, 1), V2(0, 0.5f), V2(104, 0), V2(-118, 0),
                           Json::array({Label("12,500", 48, "MiddleLeft")}))})));
  kids.push_back(
      At("Stars", 1, 1, -32, -40, 240, 100, Json::array({Img("panel", panel)}),
         Json::array({At("StarIcon", 0, 0.5f, 14, 0, 76, 76, Json::array({Img("star_gold")})),
                      Node("StarsText", V2(0, 0), V2(1, 1), V2(0, 0.5f), V2(104, 0), V2(-118, 0),
                           Json::array({Label("27", 48, "MiddleLeft")}))})));

  // Level cards in a horizontal scroll view.
  Json cards = Json::array();
  // The last unlocked index, not a count: cards 0 to 4 are open, card 5 is offered for a video and
  // 6 to 11 are locked.
  const int kLevels = 12, unlocked = 4;
  for (int i = 0; i < kLevels; ++i) {
    bool open = i <= unlocked, offered = i == unlocked + 1;
    Json face = Json::array();
    char num[8];
    std::snprintf(num, sizeof num, "%02d", i + 1);
    face.push_back(Node("Number", V2(0, 1), V2(1, 1), V2(0.5f, 1), V2(0, -16), V2(0, 100),
                        Json::array({Label(num, 80)})));
    Json stars = Json::array();
    // Spreads sample ratings over the open cards: 3, 2, 1, 0 and 3 stars for indexes 0 to 4.
    int earned = open ? (i * 7 + 3) % 4 : 0;
    for (int s = 0; s < 3; ++s) {
      stars.push_back(At("Star" + std::to_string(s), 0.5f, 0, float(s - 1) * 64, 30, 56, 56,
                         Json::array({Img(s < earned ? "star_gold" : "star_empty")})));
    }
    // Splices the stars in as single children; pushing the array itself would nest a list inside
    // the list.
    face.insert(face.end(), stars.begin(), stars.end());
    if (!open && !offered) face.push_back(Icon("Lock", 96, "lock_badge"));
    if (offered) {
      face.push_back(At("Video", 0.5f, 0.5f, 0, 10, 100, 64, Json::array({Img("video_badge")})));
      // Sits at 92, just above the stars, which reach from 30 to 86.
      face.push_back(Node("Caption", V2(0, 0), V2(1, 0), V2(0.5f, 0), V2(0, 92), V2(0, 44),
                          Json::array({Label("Watch", 34)})));
    }
    std::string sprite = open ? (i == 2 ? "button_green" : "button_blue") : "button_grey";
    // Object names count from 0 while the printed numbers start at 01. Cards are 230 wide at a
    // step of 270, leaving gaps of 40.
    cards.push_back(Node(std::to_string(i), V2(0, 0.5f), V2(0, 0.5f), V2(0, 0.5f),
                         V2(40 + float(i) * 270, 0), V2(230, 320),
                         Json::array({Img(sprite, Json::array({1, 1, 1, 1}), true), Btn()}), face));
  }
  // 40 + 12 * 270 = 3280: the last card ends at 3240, which leaves the same margin of 40 as on the
  // left.
  Json content = Node("Content", V2(0, 0), V2(0, 1), V2(0, 0.5f), V2(0, 0),
                      V2(40 + kLevels * 270, 0), Json::array(), cards);
  // The reference is a path of object names, so renaming the root, Panel, Viewport or Content
  // means changing it too.
  Json scroll = {{"type", "ScrollRect"},
                 {"content", {{"ref", "SampleMenu/Panel/Viewport/Content"}}},
                 {"movementType", "Elastic"},
                 {"snapToChildren", false}};
  // The mask clips the long content to the viewport. On a canvas 1080 units wide that is 1080 -
  // 120 - 48 = 912 units, a little over three cards.
  Json viewport = Stretch("Viewport", 24,
                          Json::array({{{"type", "Image"}, {"color", Json::array({0, 0, 0, 0})}},
                                       {{"type", "RectMask2D"}},
                                       scroll}),
                          Json::array({content}));
  kids.push_back(Node("Panel", V2(0, 0.5f), V2(1, 0.5f), V2(0.5f, 0.5f), V2(0, 10), V2(-120, 440),
                      Json::array({Img("panel", panel)}), Json::array({viewport})));

  // Buttons along the bottom.
  kids.push_back(RoundButton("Back", 0, 0, 40, 40, 140, "circle_red", "arrow_left", kWhite));
  // The label's box starts 80 units in and runs to the right edge, so the caption is centred 40
  // units right of the middle, beside the icon.
  kids.push_back(At("Start", 0.5f, 0, 0, 50, 420, 140,
                    Json::array({Img("button_green", Json::array({1, 1, 1, 1}), true), Btn()}),
                    Json::array({At("PlayIcon", 0, 0.5f, 40, 0, 72, 72, Json::array({Img("play")})),
                                 Node("Label", V2(0, 0), V2(1, 1), V2(0.5f, 0.5f), V2(40, 0),
                                      V2(-80, 0), Json::array({Label("PLAY", 56)}))})));
  // Promoted games: three raw-image slots in rounded frames.
  for (int k = 0; k < 3; ++k) {
    // These names, counted from 1, are built again after loading to find the slots, so both places
    // must agree.
    std::string n = "PromoIcon" + std::to_string(k + 1);
    kids.push_back(
        At(n, 1, 0, -40 - float(2 - k) * 150, 186, 132, 132,
           Json::array({Img("panel", Json::array({1, 1, 1, 1}), true), Btn()}),
           Json::array({Stretch(n + "Image", 8, Json::array({{{"type", "RawImage"}}}))})));
  }

  // The sorting order of 10 puts the menu above the HUD's 0 when both are loaded.
  Json root = {{"name", "SampleMenu"},
               {"components", Json::array({{{"type", "Canvas"}, {"sortingOrder", 10}}})},
               {"children", kids}};
  GameObject* menu = Build(root);
  if (!menu) return nullptr;
  for (int k = 0; k < 3; ++k) {
    std::string n = "PromoIcon" + std::to_string(k + 1);
    // The path is relative to the menu. A slot that is not found, or has no RawImage, is skipped.
    if (Transform* t = menu->transform().Find(n + "/" + n + "Image")) {
      if (auto* raw = t->gameObject().GetComponent<RawImage>()) raw->texture = PromoTexture(k);
    }
  }
  return menu;
}

}  // namespace mb::gallery
