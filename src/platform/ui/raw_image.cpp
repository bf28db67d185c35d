/*
 * Adds one textured quad, tinted by color, to the UI mesh.
 */
#include "platform/ui/raw_image.h"

#include "platform/render/texture.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_mesh.h"

namespace mb {

void RawImage::Reflect(Reflector& r) {
  r.Base<Graphic>();
  r.Field("uvRect", &RawImage::uvRect);
}

// The full uvRect (0, 0, 1, 1) becomes uv (0, 1, 1, -1).
void RawImage::Populate(detail::UIMesh& mesh, const detail::DrawState& state) {
  RectTransform* rt = rectTransform();
  if (!texture || !rt || texture->width() <= 0 || texture->height() <= 0) return;
  detail::ShapeQuad q;
  q.kind = detail::ShapeKind::Texture;
  q.rect = rt->rect();
  // Texture rows run from the top; uvRect counts v upwards.
  q.uv = {uvRect.x, 1 - uvRect.y, uvRect.width, -uvRect.height};
  q.bottom = q.top = color;
  q.texture = texture.get();
  // The quad holds only a raw pointer, so the mesh shares ownership to keep the texture alive.
  mesh.keepAlive.push_back(texture);
  mesh.Add(q, state);
}

}  // namespace mb
