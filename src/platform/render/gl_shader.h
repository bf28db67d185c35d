// Shader sources carry no #version line: this prepends the one for the context (OpenGL 3.3 core
// on desktops, OpenGL ES 3.0 with precision lines in browsers), for the 3D renderer and the UI
// alike. Needs a current GL context.
#pragma once

#include <cstdint>
#include <string>

namespace mb::gl {

// "#version 330 core" or "#version 300 es" and the precision lines.
std::string ShaderHeader();
// Compiles one stage (`type` is GL_VERTEX_SHADER or GL_FRAGMENT_SHADER) from a full source,
// header included. 0 after one logged line "<label> does not compile: ..." on a fault.
uint32_t CompileShader(uint32_t type, const std::string& source, const std::string& label);

}  // namespace mb::gl
