// The browser build's stand-in for libepoxy: WebGL2 is OpenGL ES 3.0, whose entry points
// emscripten links directly, so there is nothing to load. Only what the renderer asks of
// libepoxy is answered here; the desktop build uses the real library.
#pragma once

#include <GLES3/gl3.h>
#include <stdbool.h>

// Desktop-only state the renderer touches behind epoxy_is_desktop_gl().
#ifndef GL_FRAMEBUFFER_SRGB
#define GL_FRAMEBUFFER_SRGB 0x8DB9
#endif

static inline bool epoxy_is_desktop_gl(void) { return false; }
// Version times ten, as libepoxy reports it.
static inline int epoxy_gl_version(void) { return 30; }
