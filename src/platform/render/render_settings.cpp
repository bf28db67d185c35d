/*
 * Keeps one process-wide set of sky, light, fog and exposure values, which a scene component
 * replaces while enabled. Disabling restores the defaults, not the values that were there before,
 * so with several components the latest event wins.
 */
#include "platform/render/render_settings.h"

namespace mb {

void Environment::Reflect(Reflector& r) {
  r.Field("skyTop", &Environment::skyTop);
  r.Field("skyHorizon", &Environment::skyHorizon);
  r.Field("groundColor", &Environment::groundColor);
  r.Field("sunDiscSize", &Environment::sunDiscSize);
  r.Field("ambientSky", &Environment::ambientSky);
  r.Field("ambientGround", &Environment::ambientGround);
  r.Field("ambientIntensity", &Environment::ambientIntensity);
  r.Field("fog", &Environment::fog);
  r.Field("fogStart", &Environment::fogStart);
  r.Field("fogEnd", &Environment::fogEnd);
  r.Field("exposure", &Environment::exposure);
  r.Field("shadowDistance", &Environment::shadowDistance);
}

Environment& RenderSettings::current() {
  static Environment e;
  return e;
}
void RenderSettings::Reset() { current() = Environment{}; }

void RenderEnvironment::Reflect(Reflector& r) {
  r.Field("environment", &RenderEnvironment::environment);
}
// Copies the values, so later edits to the component's environment do not reach current() by
// themselves.
void RenderEnvironment::OnEnable() { RenderSettings::current() = environment; }
void RenderEnvironment::OnDisable() { RenderSettings::Reset(); }

}  // namespace mb
