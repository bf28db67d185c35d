# Links the program into the page (included by src/app/CMakeLists.txt in the browser build):
# web/index.html, web/motorbike.js, web/motorbike.wasm and web/motorbike.data, the packed assets
# and the four DejaVu Sans faces the UI reads, at the paths the game reads them from; then the
# service worker, the web app manifest, the icons and precompressed copies (page/finish.cmake).
set(MB_WEB_OUT ${CMAKE_BINARY_DIR}/web)
set(MB_FONT_DIR /usr/share/fonts/truetype/dejavu)
set(mb_font_files "")
foreach(face DejaVuSans DejaVuSans-Bold DejaVuSans-Oblique DejaVuSans-BoldOblique)
  if(NOT EXISTS ${MB_FONT_DIR}/${face}.ttf)
    message(FATAL_ERROR "${MB_FONT_DIR}/${face}.ttf is missing: install fonts-dejavu-core")
  endif()
  list(APPEND mb_font_files ${MB_FONT_DIR}/${face}.ttf)
  target_link_options(motorbike PRIVATE
                      "SHELL:--preload-file ${MB_FONT_DIR}/${face}.ttf@${MB_FONT_DIR}/${face}.ttf")
endforeach()
file(GLOB_RECURSE mb_asset_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*)

set_target_properties(motorbike PROPERTIES
  SUFFIX ".js"
  RUNTIME_OUTPUT_DIRECTORY ${MB_WEB_OUT}
  LINK_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/page/pre.js;${CMAKE_CURRENT_LIST_DIR}/page/index.html;${CMAKE_CURRENT_LIST_DIR}/page/sw.js.in;${CMAKE_CURRENT_LIST_DIR}/page/manifest.webmanifest;${mb_asset_files};${mb_font_files}")
target_link_options(motorbike PRIVATE
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
  "SHELL:--exclude-file *.md"
  "SHELL:--pre-js ${CMAKE_CURRENT_LIST_DIR}/page/pre.js"
  "SHELL:-s ALLOW_MEMORY_GROWTH=1"
  "SHELL:-s INITIAL_MEMORY=67108864"
  "SHELL:-s EXIT_RUNTIME=0"
  "SHELL:-s EXPORTED_FUNCTIONS=_main,_malloc,_free"
  "SHELL:-s EXPORTED_RUNTIME_METHODS=FS"
  "SHELL:-s ENVIRONMENT=web")
add_custom_command(TARGET motorbike POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_LIST_DIR}/page/index.html ${MB_WEB_OUT}/index.html
  COMMAND ${CMAKE_COMMAND} -DOUT=${MB_WEB_OUT} -DPAGE_DIR=${CMAKE_CURRENT_LIST_DIR}/page
          -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -P ${CMAKE_CURRENT_LIST_DIR}/page/finish.cmake
  VERBATIM)
