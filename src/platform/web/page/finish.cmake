# After the page is linked: the service worker with this build's version, the web app manifest,
# the icons drawn from the desktop's icon description, and gzip/brotli copies of the big files
# for servers that serve precompressed files.
#   cmake -DOUT=<build-web> -DPAGE_DIR=<this folder> -DSOURCE_DIR=<source> -P finish.cmake
set(version_input "")
foreach(f index.html motorbike.js motorbike.wasm motorbike.data)
  file(MD5 ${OUT}/${f} h)
  string(APPEND version_input "${h}")
endforeach()
file(MD5 ${PAGE_DIR}/manifest.webmanifest h)
string(APPEND version_input "${h}")
file(MD5 ${PAGE_DIR}/sw.js.in h)
string(APPEND version_input "${h}")
string(MD5 version "${version_input}")
string(SUBSTRING "${version}" 0 16 MB_WEB_VERSION)
configure_file(${PAGE_DIR}/sw.js.in ${OUT}/sw.js @ONLY)
file(COPY ${PAGE_DIR}/manifest.webmanifest DESTINATION ${OUT})

find_program(PYTHON3 python3 REQUIRED)
execute_process(COMMAND ${PYTHON3} ${SOURCE_DIR}/tools/icon/make_icons.py
                        ${SOURCE_DIR}/dist/linux/icon.json ${OUT}/icons 192 512
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "drawing the page's icons failed")
endif()

find_program(GZIP gzip REQUIRED)
find_program(BROTLI brotli REQUIRED)
foreach(f motorbike.js motorbike.wasm motorbike.data)
  execute_process(COMMAND ${GZIP} -9 -n -k -f ${OUT}/${f} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip ${f} failed")
  endif()
  execute_process(COMMAND ${BROTLI} -q 9 -k -f ${OUT}/${f} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "brotli ${f} failed")
  endif()
endforeach()
message(STATUS "web page version ${MB_WEB_VERSION}")
