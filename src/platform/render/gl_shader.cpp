/*
 * Builds GL programs from source text, logging failures under the caller's label and returning 0
 * for them. LinkProgram passes both stages through CompileShader before linking. A GL context must
 * be current, and the caller owns the returned program.
 */
#include "platform/render/gl_shader.h"

#include <epoxy/gl.h>

#include "platform/core/log.h"

namespace mb::gl {

std::string ShaderHeader() {
  if (epoxy_is_desktop_gl()) return "#version 330 core\n";
  // ES fragment shaders have no default precision for floats or shadow samplers, so it is declared
  // here. This text must open the source, because #version comes first and CompileShader adds
  // nothing.
  return "#version 300 es\nprecision highp float;\nprecision highp int;\n"
         "precision highp sampler2DShadow;\n";
}

uint32_t CompileShader(uint32_t type, const std::string& source, const std::string& label) {
  GLuint s = glCreateShader(GLenum(type));
  const char* src = source.c_str();
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    Log::Error(label + " does not compile: " + log);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

uint32_t LinkProgram(const std::string& vertexSource, const std::string& fragmentSource,
                     const std::string& label) {
  GLuint v = CompileShader(GL_VERTEX_SHADER, vertexSource, label);
  // A failed vertex stage skips the fragment stage, so f is 0 whenever the cleanup below runs.
  GLuint f = v ? CompileShader(GL_FRAGMENT_SHADER, fragmentSource, label) : 0;
  if (!v || !f) {
    glDeleteShader(v);  // 0 is ignored
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  // Attached stages live on with the program; it frees them when it goes.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    Log::Error(label + " does not link: " + log);
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

}  // namespace mb::gl
