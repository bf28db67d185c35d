/*
 * Keeps one process-wide surface size and dpi, 1280 by 720 at 96 until Set replaces all three.
 */
#include "platform/core/screen.h"

namespace mb {
namespace {
struct Size {
  int w = 1280, h = 720;
  float dpi = 96;
};
Size& S() {
  static Size s;
  return s;
}
}  // namespace

int Screen::width() { return S().w; }
int Screen::height() { return S().h; }
float Screen::dpi() { return S().dpi; }
void Screen::Set(int w, int h, float dpi) { S() = {w, h, dpi}; }

}  // namespace mb
