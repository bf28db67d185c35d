// Shader sources carry no #version line: this prepends the one for the context (OpenGL 3.3 core
// on desktops, OpenGL ES 3.0 with precision lines in browsers), for the 3D renderer and the UI
// alike, and one link helper serves both. Needs a current GL context.
#pragma once

#include <cstdint>
#include <string>

namespace mb::gl {

// "#version 330 core" or "#version 300 es" and the precision lines.
std::string ShaderHeader();
// Compiles one stage (`type` is GL_VERTEX_SHADER or GL_FRAGMENT_SHADER) from a full source,
// header included. 0 after one logged line "<label> does not compile: ..." on a fault.
uint32_t CompileShader(uint32_t type, const std::string& source, const std::string& label);
// Compiles both stages from full sources and links them into a program. 0 after one logged line
// "<label> does not compile: ..." or "<label> does not link: ..." on a fault, with nothing left
// behind: the stages and a program that failed to link are deleted.
uint32_t LinkProgram(const std::string& vertexSource, const std::string& fragmentSource,
                     const std::string& label);

}  // namespace mb::gl
