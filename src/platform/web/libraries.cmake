# The browser build's libraries (included by the top-level CMakeLists.txt when building with
# emscripten). scripts/web compiles SDL2, Bullet, Dear ImGui and stb from Debian's source
# packages with emcc and passes their install folders; the header-only libraries are Debian's,
# reached through a folder of links (MB_WEB_HEADERS) so that no host include folder is searched.
#
# The targets carry the desktop build's names (SDL2::SDL2, PkgConfig::BULLET, ...), so the
# folders' CMakeLists.txt files stay as they are: find_package and pkg_check_modules are answered
# here for the names defined below. Libraries the browser provides itself: WebGL2 for GL (the
# epoxy stand-in in include/), Web Audio behind emscripten's OpenAL, fetch for HTTP, local
# storage for the progress store.

foreach(var MB_WEB_SDL2 MB_WEB_BULLET MB_WEB_STB MB_WEB_IMGUI MB_WEB_HEADERS)
  if(NOT IS_DIRECTORY "${${var}}")
    message(FATAL_ERROR "${var} is not a folder ('${${var}}'): build the browser version with scripts/web")
  endif()
endforeach()

set(MB_WEB_SHIMS "${CMAKE_CURRENT_LIST_DIR}/include")
set(MB_WEB_PROVIDED "")

# mb_web_library(NAME [INCLUDES dirs] [LIBS files/targets] [DEFINES defs] [LINK options])
function(mb_web_library name)
  cmake_parse_arguments(L "" "" "INCLUDES;LIBS;DEFINES;LINK" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  if(L_INCLUDES)
    set_property(TARGET ${name} PROPERTY INTERFACE_INCLUDE_DIRECTORIES ${L_INCLUDES})
  endif()
  if(L_LIBS)
    set_property(TARGET ${name} PROPERTY INTERFACE_LINK_LIBRARIES ${L_LIBS})
  endif()
  if(L_DEFINES)
    set_property(TARGET ${name} PROPERTY INTERFACE_COMPILE_DEFINITIONS ${L_DEFINES})
  endif()
  if(L_LINK)
    set_property(TARGET ${name} PROPERTY INTERFACE_LINK_OPTIONS ${L_LINK})
  endif()
endfunction()

mb_web_library(SDL2::SDL2 INCLUDES ${MB_WEB_SDL2}/include/SDL2 LIBS ${MB_WEB_SDL2}/lib/libSDL2.a)
mb_web_library(PkgConfig::EPOXY INCLUDES ${MB_WEB_SHIMS}
               LINK "SHELL:-s MIN_WEBGL_VERSION=2" "SHELL:-s MAX_WEBGL_VERSION=2")
mb_web_library(PkgConfig::STB INCLUDES ${MB_WEB_STB}/include/stb ${MB_WEB_STB}/include
               LIBS ${MB_WEB_STB}/lib/libstb.a)
# ImGui's OpenGL backend on WebGL2 is its OpenGL ES 3 flavour ("#version 300 es").
mb_web_library(PkgConfig::IMGUI INCLUDES ${MB_WEB_IMGUI}/include/imgui
               LIBS ${MB_WEB_IMGUI}/lib/libimgui.a PkgConfig::STB DEFINES IMGUI_IMPL_OPENGL_ES3)
mb_web_library(PkgConfig::BULLET INCLUDES ${MB_WEB_BULLET}/include/bullet
               LIBS ${MB_WEB_BULLET}/lib/libBulletDynamics.a ${MB_WEB_BULLET}/lib/libBulletCollision.a
                    ${MB_WEB_BULLET}/lib/libLinearMath.a)
mb_web_library(PkgConfig::OPENAL INCLUDES ${MB_WEB_SHIMS} LINK -lopenal)
mb_web_library(nlohmann_json::nlohmann_json INCLUDES ${MB_WEB_HEADERS})
mb_web_library(spdlog::spdlog INCLUDES ${MB_WEB_HEADERS}
               DEFINES SPDLOG_FMT_EXTERNAL FMT_HEADER_ONLY SPDLOG_NO_THREAD_ID)
mb_web_library(CLI11::CLI11 INCLUDES ${MB_WEB_HEADERS})
mb_web_library(glm::glm INCLUDES ${MB_WEB_HEADERS})
mb_web_library(Threads::Threads)
# The store and HTTP use the browser (local storage, fetch): these stay empty.
mb_web_library(SQLite::SQLite3)
mb_web_library(PkgConfig::CURL LINK "SHELL:-s FETCH=1")
set(MB_WEB_PROVIDED SDL2 nlohmann_json spdlog CLI11 glm Threads SQLite3 PkgConfig)
set(MB_WEB_PKG_PROVIDED EPOXY STB IMGUI BULLET OPENAL CURL)

macro(find_package name)
  if(NOT "${name}" IN_LIST MB_WEB_PROVIDED)
    message(FATAL_ERROR "the browser build has no ${name}: add it to src/platform/web/libraries.cmake")
  endif()
endmacro()

macro(pkg_check_modules prefix)
  if(NOT "${prefix}" IN_LIST MB_WEB_PKG_PROVIDED)
    message(FATAL_ERROR "the browser build has no ${prefix}: add it to src/platform/web/libraries.cmake")
  endif()
endmacro()
