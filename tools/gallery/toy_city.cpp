/*
 * Fills the current scene with a small city made of primitive meshes and returns a tally of what
 * it made. BuildToyCity places the sun, ground, buildings, trees and props in turn, then the bike,
 * skid smoke and camera. Meshes go through Part, point lights through PointLight and particle
 * systems through Emitter; these three share a file-level pointer to the tally, which has to be
 * set before the first of them runs. The layout comes from loop indices and constants, with no
 * random numbers.
 */
#include "toy_city.h"

#include <string>

#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/primitives.h"
#include "platform/render/textures.h"
#include "platform/scene/game_object.h"

namespace mb::gallery {
namespace {

// Points at BuildToyCity's local tally while that call runs and is null otherwise; the helpers
// test it before counting, so they also work with no tally.
ToyCityStats* g_stats = nullptr;

// Takes the colour as 0xRRGGBB and masks each byte, so bits above the low 24 are dropped and alpha
// has to come through `a`. For 0xf4f6f8 red is 0xf4 = 244, giving 244 / 255 = 0.957.
Color Hex(unsigned rgb, float a = 1) {
  return {float((rgb >> 16) & 255) / 255.0f, float((rgb >> 8) & 255) / 255.0f,
          float(rgb & 255) / 255.0f, a};
}

// Position, rotation and scale are local: they are relative to `parent` when one is given, else to
// the world. Returns the object so that callers can chain a tag, a renderer change or the
// transform children hang from.
GameObject* Part(const std::string& name, std::shared_ptr<Mesh> mesh, const Material& mat,
                 const Vector3& pos, const Vector3& euler = {0, 0, 0}, Transform* parent = nullptr,
                 const Vector3& scale = {1, 1, 1}) {
  GameObject* o = GameObject::Create(name);
  if (parent) o->transform().SetParent(parent, false);
  o->transform().setLocalPosition(pos);
  o->transform().setLocalRotation(math::Euler(euler));
  o->transform().setLocalScale(scale);
  o->AddComponent<MeshFilter>()->mesh = std::move(mesh);
  o->AddComponent<MeshRenderer>()->material = mat;
  if (g_stats) g_stats->objects++;
  return o;
}

Material Mat(Color c, float smooth = 0.25f) {
  Material m;
  m.color = c;
  m.smoothness = smooth;
  return m;
}

Material Tex(const char* name, Vector2 tiling, Color c = Color::White()) {
  Material m;
  m.texture = Textures::Find(name);
  m.tiling = tiling;
  m.color = c;
  m.smoothness = 0.1f;
  return m;
}

void PointLight(const std::string& name, Transform* parent, const Vector3& pos, Color c,
                float intensity, float range) {
  GameObject* o = GameObject::Create(name);
  o->transform().SetParent(parent, false);
  o->transform().setLocalPosition(pos);
  Light* l = o->AddComponent<Light>();
  l->type = LightType::Point;
  l->color = c;
  l->intensity = intensity;
  l->range = range;
  if (g_stats) g_stats->pointLights++;
}

// Sets only the placement; the caller tunes colour, size, speed and rate on the returned
// component.
ParticleSystem* Emitter(const std::string& name, Transform* parent, const Vector3& pos,
                        const Vector3& euler) {
  GameObject* o = GameObject::Create(name);
  o->transform().SetParent(parent, false);
  o->transform().setLocalPosition(pos);
  o->transform().setLocalRotation(math::Euler(euler));
  if (g_stats) g_stats->emitters++;
  return o->AddComponent<ParticleSystem>();
}

// The police bike: white and black body, blue and red accents, chrome details, lamps.
GameObject* Bike(const Vector3& at, float yaw) {
  // The root carries no mesh, so it is not in the object count. Everything below is placed in its
  // frame, so moving or turning the root carries parts, lights and emitters along.
  GameObject* bike = GameObject::Create("PoliceBike");
  bike->setTag("Player");
  bike->transform().setPosition(at);
  bike->transform().setRotation(math::Euler(0, yaw, 0));
  Transform* t = &bike->transform();
  Material white = Mat(Hex(0xf4f6f8), 0.7f), black = Mat(Hex(0x1c1f26), 0.5f);
  Material blue = Mat(Hex(0x1f5fd6), 0.6f), red = Mat(Hex(0xd92b2b), 0.6f);
  Material chrome = Mat(Hex(0xb8c0c8), 0.9f), tyre = Mat(Hex(0x202224), 0.1f);
  auto wheel = Primitives::Torus(0.3f, 0.1f, 28, 10);
  auto hub = Primitives::Cylinder(0.17f, 0.1f, 16);
  // Ring radius 0.3 plus tube 0.1 equals the centre height 0.4, so the tyres bottom out at the
  // root's y = 0. The 90 degree roll turns the axis from y to x, the axle direction.
  for (float z : {-0.72f, 0.72f}) {
    Part("Tyre", wheel, tyre, {0, 0.4f, z}, {0, 0, 90}, t);
    Part("Hub", hub, chrome, {0, 0.4f, z}, {0, 0, 90}, t);
  }
  Part("Body", Primitives::Box({0.42f, 0.42f, 1.1f}, 0.1f), white, {0, 0.78f, 0.02f}, {-6, 0, 0},
       t);
  Part("Tank", Primitives::Box({0.36f, 0.22f, 0.5f}, 0.09f), blue, {0, 1.02f, 0.25f}, {-8, 0, 0},
       t);
  Part("Seat", Primitives::Box({0.3f, 0.1f, 0.55f}, 0.05f), black, {0, 1.0f, -0.28f}, {}, t);
  Part("Fairing", Primitives::Box({0.46f, 0.34f, 0.3f}, 0.1f), white, {0, 1.05f, 0.62f},
       {-25, 0, 0}, t);
  Part("Stripe", Primitives::Box({0.44f, 0.06f, 0.9f}, 0.02f), blue, {0, 0.75f, 0.05f}, {-6, 0, 0},
       t);
  Part("Fork", Primitives::Cylinder(0.035f, 0.75f, 10), chrome, {0, 0.72f, 0.62f}, {-25, 0, 0}, t);
  Part("Exhaust", Primitives::Cylinder(0.06f, 0.7f, 12), chrome, {0.2f, 0.55f, -0.45f}, {80, 0, 0},
       t);
  Part("LampRed", Primitives::Box({0.1f, 0.08f, 0.06f}, 0.02f), red, {-0.16f, 1.3f, 0.55f}, {}, t)
      ->GetComponent<MeshRenderer>()
      ->material.emission = Hex(0xff3030);
  Part("LampBlue", Primitives::Box({0.1f, 0.08f, 0.06f}, 0.02f), blue, {0.16f, 1.3f, 0.55f}, {}, t)
      ->GetComponent<MeshRenderer>()
      ->material.emission = Hex(0x3070ff);
  // Rider: capsule body, sphere helmet.
  Part("Rider", Primitives::Capsule(0.2f, 0.8f, 16), Mat(Hex(0x2a3f7a)), {0, 1.45f, -0.15f},
       {-15, 0, 0}, t);
  Part("Helmet", Primitives::Sphere(0.16f, 18, 10), white, {0, 1.92f, -0.05f}, {}, t);
  Part("Visor", Primitives::Box({0.22f, 0.08f, 0.1f}, 0.03f), black, {0, 1.93f, 0.08f}, {}, t);
  PointLight("PoliceRed", t, {-0.16f, 1.4f, 0.6f}, Hex(0xff2020), 1.2f, 3.5f);
  PointLight("PoliceBlue", t, {0.16f, 1.4f, 0.6f}, Hex(0x2050ff), 1.2f, 3.5f);
  PointLight("BrakeLight", t, {0, 0.9f, -0.75f}, Hex(0xff1010), 1, 2);

  ParticleSystem* dust = Emitter("Dust", t, {0, 0.1f, -0.9f}, {-160, 0, 0});
  dust->startColor = Hex(0xc8a878, 0.35f);
  dust->startSize = 0.3f;
  dust->endSizeMultiplier = 2.5f;
  dust->startSpeed = 1.6f;
  dust->startLifetime = 1.1f;
  dust->coneAngle = 30;
  dust->gravityModifier = -0.02f;
  dust->emission.rateOverTime = 30;
  // Replaces the offset given to Emitter above, so this is the one to edit. Dust leaves at x =
  // 0.25, the skid smoke added in BuildToyCity at x = -0.3.
  dust->transform().setLocalPosition({0.25f, 0.1f, -0.9f});
  ParticleSystem* flame = Emitter("BoostFlame", t, {0.2f, 0.5f, -0.82f}, {-170, 0, 0});
  // Additive blending brightens what lies behind the flame, and with `lit` off the scene's lights
  // do not tint it. It fades through endColor's zero alpha.
  flame->blend = ParticleBlend::Additive;
  flame->lit = false;
  flame->startColor = Hex(0xffc040, 0.9f);
  flame->endColor = Color(1, 0.25f, 0.05f, 0);
  flame->startSize = 0.22f;
  flame->endSizeMultiplier = 0.3f;
  flame->startSpeed = 3;
  flame->startLifetime = 0.25f;
  flame->coneAngle = 8;
  flame->emission.rateOverTime = 90;
  return bike;
}

}  // namespace

ToyCityStats BuildToyCity() {
  ToyCityStats stats;
  g_stats = &stats;

  // Sun, about 45 degrees high, warm.
  GameObject* sun = GameObject::Create("Sun");
  sun->transform().setRotation(math::Euler(45, -35, 0));
  Light* l = sun->AddComponent<Light>();
  l->type = LightType::Directional;
  l->color = Hex(0xfff0d8);
  l->intensity = 1.25f;
  l->shadows = LightShadows::Soft;

  // Ground: grass all around, a main road along z with kerbs, a cross street.
  Part("Grass", Primitives::Plane(900, 900, 1), Tex("grass", {90, 90}), {0, -0.02f, 0});
  // Tiling follows size at one repeat per 10 units: 240 / 24 here, 900 / 90 for the grass, 120 /
  // 12 for the cross street. Change both together or the textures stretch.
  Part("Road", Primitives::Box({8, 0.1f, 240}), Tex("lane", {1, 24}), {0, 0, 40})
      ->GetComponent<MeshRenderer>()
      ->castShadows = false;
  // Raised by 0.005 so that its top, at 0.055, clears the main road's 0.05 where they cross;
  // coplanar faces would flicker.
  Part("CrossRoad", Primitives::Box({120, 0.1f, 8}), Tex("asphalt", {12, 1}), {0, 0.005f, 30})
      ->GetComponent<MeshRenderer>()
      ->castShadows = false;
  // The road is 8 wide, so its edge is at 4.0; a 0.6 wide kerb centred at 4.3 starts exactly
  // there.
  for (float x : {-4.3f, 4.3f}) {
    Part("Kerb", Primitives::Box({0.6f, 0.25f, 240}, 0.06f), Tex("kerb", {1, 160}), {x, 0.05f, 40},
         {0, 0, 0});
  }
  // Sand and dirt patches.
  Part("Sand", Primitives::Box({20, 0.08f, 30}), Tex("sand", {4, 6}), {-22, 0.0f, 95});
  Part("Dirt", Primitives::Box({16, 0.08f, 24}), Tex("dirt", {3, 5}), {20, 0.0f, 70});

  // Buildings along both sides: chunky bevelled blocks in flat colours.
  const unsigned palette[] = {0xf2c14e, 0xf78154, 0x4d9de0, 0x7fc8a9, 0xe15554,
                              0xb497d6, 0xf5f1e3, 0x3bb273, 0xffb4a2, 0x6c8ead};
  // Counts only buildings actually placed, so the skipped slot leaves no gap in the colour cycle.
  // The first side uses 21, and the second therefore starts at palette[1].
  int n = 0;
  for (int side = -1; side <= 1; side += 2) {
    for (int i = 0; i < 22; ++i) {
      float z = -50.0f + float(i) * 11.0f;
      // Only i = 7 (z = 27) is dropped. z = 38 passes the strict test, and its 8 deep block starts
      // at 34, exactly where the cross street ends.
      if (z > 22 && z < 38) continue;  // the cross street
      // Adding 20 keeps the dividend positive, as % on a negative int gives a negative remainder.
      // For i = 0, side = -1: 17 % 5 = 2, so h = 8.4; without it, -3 would give -2.6. Heights run
      // from 4.0 to 12.8.
      float h = 4.0f + float((i * 7 + side * 3 + 20) % 5) * 2.2f;
      float w = 7.0f + float(i % 3);
      Material m = Mat(Hex(palette[(n++) % 10]), 0.2f);
      // Half the width is added to 10, so the street-side face stays 10 from the road's centre
      // line whatever `w` is. The origin is the block's centre, which is why the roof and window
      // offsets start from h * 0.5 and the face at z = -4.
      Transform* b = &Part("Building", Primitives::Box({w, h, 8}, 0.35f), m,
                           {side * (10.0f + w * 0.5f), h * 0.5f, z})
                          ->transform();
      // Roof slab and windows sit on the block: its shadow covers theirs.
      Part("Roof", Primitives::Box({w + 0.4f, 0.4f, 8.4f}, 0.12f), Mat(Hex(0x5a6270)),
           {0, h * 0.5f + 0.2f, 0}, {}, b)
          ->GetComponent<MeshRenderer>()
          ->castShadows = false;
      Part("Window", Primitives::Box({w * 0.7f, h * 0.35f, 0.1f}, 0.05f), Mat(Hex(0x9fd3f5), 0.9f),
           {0, h * 0.1f, -4.02f}, {}, b)
          ->GetComponent<MeshRenderer>()
          ->castShadows = false;
    }
  }
  // Trees on the verges: trunk and two-tone crowns.
  for (int i = 0; i < 28; ++i) {
    // Rows are 8 apart and the +x side is shifted by 4, so trees on the two sides alternate.
    float z = -40.0f + float(i) * 8.0f;
    for (float x : {-7.2f, 7.2f}) {
      if (z > 24 && z < 36) continue;
      Transform* t = &Part("Trunk", Primitives::Cylinder(0.18f, 1.6f, 10), Mat(Hex(0x8a5a3c)),
                           {x, 0.8f, z + (x > 0 ? 4.0f : 0.0f)})
                          ->transform();
      // Relative to the trunk's centre at y = 0.8, so the crown is centred at 2.3 and reaches down
      // to 1.2, hiding the trunk's top at 1.6.
      Part("Crown", Primitives::Sphere(1.1f, 14, 8), Mat(Hex(i % 2 ? 0x3f9b4a : 0x56b35a)),
           {0, 1.5f, 0}, {}, t);
    }
  }
  // Ramps, hurdles (hazard stripes), coins, checkpoint, parking bay.
  Part("Ramp", Primitives::Ramp({4, 1.2f, 5}), Mat(Hex(0xf4a261)), {0, 0.6f, 22});
  for (int i = 0; i < 4; ++i) {
    // Odd and even hurdles swap sides: each is 3 wide, covering x from -3.3 to -0.3 or from 0.3 to
    // 3.3, which leaves the other half of the road open.
    Part("Hurdle", Primitives::Box({3, 0.9f, 0.35f}, 0.06f), Tex("stripes", {3, 1}),
         {i % 2 ? 1.8f : -1.8f, 0.45f, 45.0f + float(i) * 9})
        ->setTag("Hurdle");
  }
  Material gold = Mat(Hex(0xffc83a), 0.85f);
  gold.emission = Hex(0xffa000);
  gold.emissionIntensity = 0.35f;
  for (int i = 0; i < 16; ++i) {
    // i % 3 - 1 cycles through -1, 0, 1, weaving the coins over x = -1.5, 0, 1.5. The 90 degree
    // pitch stands each disc on edge, and each is turned 25 degrees further than the last.
    Part("Coin", Primitives::Cylinder(0.4f, 0.1f, 24), gold,
         {(i % 3 - 1) * 1.5f, 1.0f, 17.0f + float(i) * 3.5f}, {90, float(i) * 25, 0})
        ->setTag("coin");
  }
  Material green = Mat(Hex(0x2fbf5a), 0.4f);
  // Pitched upright and centred near road level, so the ring's upper half forms an arch across the
  // road and the rest is below ground.
  Part("Checkpoint", Primitives::Torus(4.2f, 0.35f, 40, 12), green, {0, 0.2f, 90}, {90, 0, 0})
      ->setTag("Checkpoint");
  Material bay = Mat(Hex(0x2463d1));
  Part("ParkingLot", Primitives::Box({6, 0.06f, 9}), bay, {0, 0.05f, 140})->setTag("ParkingLot");
  Material glow = Mat(Hex(0xe8f4ff));
  glow.emission = Hex(0x9cd4ff);
  for (float x : {-3.0f, 3.0f})
    Part("BayEdge", Primitives::Box({0.15f, 0.08f, 9}), glow, {x, 0.08f, 140});
  Material white = Mat(Hex(0xffffff));
  // Four slabs form a letter P whose top points to +z: stem and top bar both end at z = 142, and
  // the bowl closes at 140. At y = 0.09 they stand proud of the bay, whose top is at 0.08.
  Part("P_stem", Primitives::Box({0.5f, 0.05f, 4}), white, {-0.8f, 0.09f, 140});
  Part("P_top", Primitives::Box({1.8f, 0.05f, 0.5f}), white, {0, 0.09f, 141.75f});
  Part("P_mid", Primitives::Box({1.8f, 0.05f, 0.5f}), white, {0, 0.09f, 140.25f});
  Part("P_side", Primitives::Box({0.5f, 0.05f, 2}), white, {0.8f, 0.09f, 141});
  // The sea beyond the sand.
  Material sea;
  sea.shading = Shading::Water;
  Part("Sea", Primitives::Plane(120, 80, 40), sea, {-72, 0.1f, 110})->setTag("Sea");
  // Street lamps with warm point lights.
  GameObject* lamps = GameObject::Create("Lamps");
  for (int i = 0; i < 5; ++i) {
    float z = 8.0f + float(i) * 22;
    Transform* p = &Part("LampPost", Primitives::Cylinder(0.08f, 4, 8), Mat(Hex(0x39404a)),
                         {5.2f, 2, z}, {}, &lamps->transform())
                        ->transform();
    // The post is 4 tall and its origin is mid-height, so 2.1 puts the head at y = 4.1, just over
    // the post's top.
    Part("LampHead", Primitives::Sphere(0.25f, 12, 6), glow, {0, 2.1f, 0}, {}, p);
    PointLight("LampLight", p, {0, 2.0f, 0}, Hex(0xffd79a), 1.5f, 9);
  }

  GameObject* bike = Bike({0, 0.0f, 12}, 0);
  ParticleSystem* smoke = Emitter("SkidSmoke", &bike->transform(), {0, 0.2f, -0.8f}, {-120, 0, 0});
  smoke->startColor = Hex(0xe6e6e6, 0.3f);
  smoke->startSize = 0.4f;
  smoke->endSizeMultiplier = 3.5f;
  smoke->startSpeed = 0.8f;
  smoke->startLifetime = 1.6f;
  smoke->gravityModifier = -0.03f;
  smoke->emission.rateOverTime = 15;
  smoke->transform().setLocalPosition({-0.3f, 0.2f, -0.8f});

  // Chase camera: low and behind, the bike in the lower third.
  GameObject* cam = GameObject::Create("MainCamera");
  cam->setTag("MainCamera");
  // 5.2 behind the bike at z = 12. Pitched down 8 degrees, the view's centre line drops about 0.73
  // over that distance, to y = 1.87, so most of the bike falls below mid-screen. The camera is not
  // parented to the bike.
  cam->transform().setPosition({0, 2.6f, 6.8f});
  cam->transform().setRotation(math::Euler(8, 0, 0));
  cam->AddComponent<Camera>()->fieldOfView = 60;

  // `stats` dies with this call, so the pointer is cleared before it can dangle.
  g_stats = nullptr;
  // With the loops above this comes to 297 objects, 8 point lights and 3 emitters; changing a loop
  // count or skip range shifts these, and with them the load a benchmark measures.
  return stats;
}

}  // namespace mb::gallery
