// The bare-GL floor as a program of its own, for the benchmarks that compare whole processes
// (bench/memory_bench, bench/start_bench): it opens the game's kind of window (SDL, OpenGL 3.3
// core; offscreen by default, a real window with --window), clears and swaps one frame, writes
// "first frame" on stderr (the start benchmark's mark), draws the 1- and 3-pass floor
// (gl_floor.h), and prints one JSON line:
//   {"width": ..., "height": ..., "floor_1pass_ms": ..., "floor_3pass_ms": ..., "peak_rss_mb": ...}
#include <epoxy/gl.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "gl_floor.h"
#include "platform/app/window.h"

int main(int argc, char** argv) {
  mb::WindowOptions o;
  o.offscreen = true;
  o.vsync = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--window") {
      o.offscreen = false;
    } else if (a == "--width" && i + 1 < argc) {
      o.width = std::atoi(argv[++i]);
    } else if (a == "--height" && i + 1 < argc) {
      o.height = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "gl_floor_bench: unknown argument %s\n", a.c_str());
      return 2;
    }
  }
  std::string error;
  if (!mb::Window::Open(o, error)) {
    std::fprintf(stderr, "gl_floor_bench: %s\n", error.c_str());
    return 1;
  }
  glClearColor(0.2f, 0.3f, 0.4f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  mb::Window::Swap();
  std::fprintf(stderr, "first frame\n");
  std::fflush(stderr);
  const mb::bench::FloorFigures f =
      mb::bench::MeasureGlFloor(mb::Window::width(), mb::Window::height());
  mb::Window::Close();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf(
      "{\"width\": %d, \"height\": %d, \"floor_1pass_ms\": %.3f, \"floor_3pass_ms\": %.3f, "
      "\"peak_rss_mb\": %.1f}\n",
      o.width, o.height, f.onePassMs, f.threePassMs, double(usage.ru_maxrss) / 1024.0);
  return 0;
}
