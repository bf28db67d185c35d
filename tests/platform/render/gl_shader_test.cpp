// The shader-program helpers on an offscreen GL context: a program that links is returned, and
// every fault (a stage that does not compile, stages that do not link) logs one line naming the
// program and leaves no shader or program object behind.
#include "platform/render/gl_shader.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/app/window.h"
#include "platform/core/log.h"

namespace mb {
namespace {

class GlShaderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WindowOptions o;
    o.offscreen = true;
    o.width = 64;
    o.height = 64;
    o.vsync = false;
    std::string error;
    ok_ = Window::Open(o, error);
  }
  static void TearDownTestSuite() { Window::Close(); }
  void SetUp() override {
    if (!ok_) GTEST_SKIP() << "no offscreen GL";
  }
  // GL objects alive now, by name (names are small integers handed out in order).
  static int LivePrograms() {
    int n = 0;
    for (GLuint name = 1; name < 4096; ++name) n += glIsProgram(name) ? 1 : 0;
    return n;
  }
  static int LiveShaders() {
    int n = 0;
    for (GLuint name = 1; name < 4096; ++name) n += glIsShader(name) ? 1 : 0;
    return n;
  }
  static std::string Vertex(const std::string& body) {
    return gl::ShaderHeader() + "out vec3 v_value;\nvoid main() {\n" + body + "\n}\n";
  }
  static std::string Fragment(const std::string& input, const std::string& body) {
    return gl::ShaderHeader() + input + "\nout vec4 fragColor;\nvoid main() {\n" + body + "\n}\n";
  }
  static inline bool ok_ = false;
};

const char* const kGoodVertex = "v_value = vec3(1.0); gl_Position = vec4(0.0, 0.0, 0.0, 1.0);";
const char* const kGoodInput = "in vec3 v_value;";
const char* const kGoodFragment = "fragColor = vec4(v_value, 1.0);";

TEST_F(GlShaderTest, ProgramThatLinksIsReturnedAndOwnsItsStages) {
  const int programs = LivePrograms(), shaders = LiveShaders();
  LogCapture log;
  GLuint p = gl::LinkProgram(Vertex(kGoodVertex), Fragment(kGoodInput, kGoodFragment), "test");
  ASSERT_NE(p, 0u);
  EXPECT_EQ(log.Count(LogLevel::Error), 0);
  GLint linked = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &linked);
  EXPECT_TRUE(linked);
  glDeleteProgram(p);
  // Deleting the program frees its stages too: nothing else was kept.
  EXPECT_EQ(LivePrograms(), programs);
  EXPECT_EQ(LiveShaders(), shaders);
}

TEST_F(GlShaderTest, FaultsLogOneLineAndLeaveNothingBehind) {
  struct Case {
    const char* what;
    std::string vertex, fragment;
    const char* message;
  };
  const Case cases[] = {
      {"vertex stage does not compile", Vertex("gl_Position = undefined_name;"),
       Fragment(kGoodInput, kGoodFragment), "sky program does not compile"},
      {"fragment stage does not compile", Vertex(kGoodVertex),
       Fragment(kGoodInput, "fragColor = vec4(v_value, 1.0) +;"), "sky program does not compile"},
      // Each stage compiles alone; the varying's types differ between them.
      {"stages do not link", Vertex(kGoodVertex),
       Fragment("in vec4 v_value;", "fragColor = v_value;"), "sky program does not link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int programs = LivePrograms(), shaders = LiveShaders();
    LogCapture log;
    EXPECT_EQ(gl::LinkProgram(c.vertex, c.fragment, "sky program"), 0u);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Error, c.message));
    EXPECT_EQ(LivePrograms(), programs);
    EXPECT_EQ(LiveShaders(), shaders);
  }
}

}  // namespace
}  // namespace mb
