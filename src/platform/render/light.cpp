/*
 * Keeps the shared RenderWorld list of lights in step with which lights are enabled, and ties the
 * light's fields to their scene-file keys.
 */
#include "platform/render/light.h"

#include "platform/render/render_world.h"

namespace mb {

void Light::Reflect(Reflector& r) {
  r.Field("lightType", &Light::type);  // "type" names the component in files
  r.Field("color", &Light::color);
  r.Field("intensity", &Light::intensity);
  r.Field("range", &Light::range);
  r.Field("shadows", &Light::shadows);
  r.Field("shadowStrength", &Light::shadowStrength);
}

// Repeats the removal so that the list keeps no pointer to a destroyed light.
Light::~Light() { detail::RenderWorld::Remove(detail::RenderWorld::Get().lights, this); }
void Light::OnEnable() { detail::RenderWorld::Add(detail::RenderWorld::Get().lights, this); }
void Light::OnDisable() { detail::RenderWorld::Remove(detail::RenderWorld::Get().lights, this); }
void Light::OnDestroy() { detail::RenderWorld::Remove(detail::RenderWorld::Get().lights, this); }

}  // namespace mb
