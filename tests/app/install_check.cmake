# The installed game, started from a folder that is neither the build nor the source tree, finds
# its installed assets and plays a level; the install holds the menu entry, metainfo and icons,
# and the program names no path of the build machine's source tree.
#   cmake -DBUILD_DIR=<build> -DSOURCE_DIR=<source> -P install_check.cmake
string(MD5 tag "${BUILD_DIR}")
set(prefix "/tmp/motorbike-install-${tag}")
file(REMOVE_RECURSE "${prefix}")
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                OUTPUT_QUIET ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install: exit status ${rc}\n${err}")
endif()
foreach(f bin/motorbike share/motorbike/assets/settings.json share/motorbike/assets/levels.json
          share/applications/motorbike.desktop
          share/metainfo/io.github.motorbike.Motorbike.metainfo.xml
          share/icons/hicolor/scalable/apps/motorbike.svg
          share/icons/hicolor/48x48/apps/motorbike.png share/icons/hicolor/128x128/apps/motorbike.png
          share/icons/hicolor/256x256/apps/motorbike.png share/icons/hicolor/512x512/apps/motorbike.png)
  if(NOT EXISTS "${prefix}/${f}")
    message(FATAL_ERROR "the install lacks ${f}")
  endif()
endforeach()
file(STRINGS "${prefix}/bin/motorbike" source_paths REGEX "${SOURCE_DIR}/assets")
if(source_paths)
  message(FATAL_ERROR "the program names the source tree's assets: ${source_paths}")
endif()
# Started from an unrelated folder, with no asset folder given.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=MOTORBIKE_ASSET_DIR
                        ${prefix}/bin/motorbike --headless --level 0 --max-seconds 2 --seed 1
                        --data-dir ${prefix}/data
                WORKING_DIRECTORY /
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the installed program: exit status ${rc}\n${out}\n${err}")
endif()
string(STRIP "${out}" out)
string(REGEX MATCH "[^\n]*$" line "${out}")
string(JSON outcome ERROR_VARIABLE bad GET "${line}" outcome)
if(bad OR NOT outcome STREQUAL "running")
  message(FATAL_ERROR "the installed program gave no level outcome: ${line}\n${err}")
endif()
file(REMOVE_RECURSE "${prefix}")
