/*
 * Ties material fields to their scene-file keys and converts a texture reference to and from its
 * name.
 */
#include "platform/render/material.h"

#include "platform/render/textures.h"

namespace mb {

void Material::Reflect(Reflector& r) {
  r.Field("color", &Material::color);
  r.Field("texture", &Material::texture);
  r.Field("tiling", &Material::tiling);
  r.Field("emission", &Material::emission);
  r.Field("emissionIntensity", &Material::emissionIntensity);
  r.Field("smoothness", &Material::smoothness);
  r.Field("shading", &Material::shading);
  r.Field("renderMode", &Material::renderMode);
  r.Field("vertexColors", &Material::vertexColors);
  r.Field("doubleSided", &Material::doubleSided);
}

void FieldCodec<std::shared_ptr<Texture>>::Read(const Json& j, std::shared_ptr<Texture>& out,
                                                ReadContext& ctx) {
  if (j.is_null()) {
    out = nullptr;
    return;
  }
  if (!j.is_string()) return ctx.Fail("a texture name");
  // `out` is overwritten before the check, so an unknown name leaves it null and fails, while a
  // value that is not a string leaves it untouched.
  out = Textures::Find(j.get<std::string>());
  if (!out) {
    std::string all;
    for (const std::string& n : Textures::Names()) all += (all.empty() ? "" : ", ") + n;
    ctx.Fail("a known texture (" + all + ")");
  }
}

// No texture becomes JSON null, which Read turns back into a null pointer.
Json FieldCodec<std::shared_ptr<Texture>>::Write(const std::shared_ptr<Texture>& t) {
  if (!t) return nullptr;
  return t->name;
}

}  // namespace mb
