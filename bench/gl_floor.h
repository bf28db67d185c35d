// The machine's floor for a frame, measured in the same run as the figure it is compared with:
// bare GL drawing 1 or 3 lit full-screen passes (a full-screen triangle, no depth test, each
// pixel shaded with a normalised normal and a diffuse term) at the
// size of the current framebuffer, then glFinish. On a software rasteriser this is about what
// any 3D game must pay per pixel; the benchmarks report their frames as multiples of it.
// Needs a current GL context; leaves program and vertex array 0 bound.
#pragma once

#include <epoxy/gl.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/render/gl_shader.h"

namespace mb::bench {

struct FloorFigures {
  double onePassMs = 0;    // median of the frames
  double threePassMs = 0;  // median of the frames
  // The same in CPU time of the whole process (every rasteriser thread): on a machine shared
  // with other work the wall time swells with the wait for a core, the CPU time much less.
  double onePassCpuMs = 0, threePassCpuMs = 0;
};

// CPU time of the whole process so far, milliseconds (all threads).
inline double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// CPU time of the calling thread so far, milliseconds.
inline double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

inline FloorFigures MeasureGlFloor(int width, int height, int frames = 60) {
  const std::string head = gl::ShaderHeader();
  const std::string vs = head + R"(
out vec3 v_normal;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  v_normal = vec3(p.x, 1.0, p.y);
  gl_Position = vec4(p, 0.0, 1.0);
})";
  const std::string fs = head + R"(
in vec3 v_normal;
uniform vec3 u_sunDir;
out vec4 o_color;
void main() {
  vec3 n = normalize(v_normal);
  float ndl = max(dot(n, u_sunDir), 0.0);
  o_color = vec4(vec3(0.6, 0.5, 0.4) * (0.3 + ndl), 1.0);
})";
  GLuint prog = gl::LinkProgram(vs, fs, "bench floor");
  FloorFigures f;
  if (!prog) return f;
  GLuint vao = 0;
  glGenVertexArrays(1, &vao);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width, height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glUseProgram(prog);
  glUniform3f(glGetUniformLocation(prog, "u_sunDir"), 0.3f, 0.8f, 0.52f);
  glBindVertexArray(vao);
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  for (int passes : {1, 3}) {
    std::vector<double> ms, cpu;
    for (int i = 0; i < frames + 5; ++i) {
      const auto t0 = std::chrono::steady_clock::now();
      const double c0 = ProcessCpuMs();
      for (int p = 0; p < passes; ++p) glDrawArrays(GL_TRIANGLES, 0, 3);
      glFinish();
      const auto t1 = std::chrono::steady_clock::now();
      if (i >= 5) {
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        cpu.push_back(ProcessCpuMs() - c0);
      }
    }
    (passes == 1 ? f.onePassMs : f.threePassMs) = median(ms);
    (passes == 1 ? f.onePassCpuMs : f.threePassCpuMs) = median(cpu);
  }
  glBindVertexArray(0);
  glUseProgram(0);
  glDeleteVertexArrays(1, &vao);
  glDeleteProgram(prog);
  return f;
}

}  // namespace mb::bench
