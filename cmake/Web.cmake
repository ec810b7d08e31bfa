# The web builds' dependencies: static libraries that scripts/web.sh built from Debian source
# packages with the same emscripten, under HERD_WEB_PREFIX; header-only ones are copied there.
# Emscripten's own ports download from the internet, so none is used.
set(HERD_WEB_PREFIX "" CACHE PATH "Libraries built by scripts/web.sh")
set(HERD_NODE_CONTENT_DIR "${CMAKE_CURRENT_SOURCE_DIR}/content" CACHE PATH
  "The content folder as the node program will see it (scripts/web.sh gives the host's path)")
if(NOT EMSCRIPTEN OR NOT HERD_WEB_PREFIX)
  message(FATAL_ERROR "HERD_WEB needs emscripten and HERD_WEB_PREFIX: build with scripts/web.sh")
endif()
set(p ${HERD_WEB_PREFIX})

# Exceptions as wasm instructions; tail calls for the routines' symmetric transfer (without them
# a long chain of awaits overflows the stack); libc++ 18 keeps std::stop_token and std::jthread
# behind its experimental switch.
add_compile_options(-fwasm-exceptions -mtail-call -fexperimental-library)
add_link_options(-fwasm-exceptions -mtail-call -fexperimental-library)

# CMake's Emscripten platform does not define whole-archive linking; wasm-ld takes GNU ld's flags.
foreach(lang C CXX)
  set(CMAKE_${lang}_LINK_LIBRARY_USING_WHOLE_ARCHIVE "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")
  set(CMAKE_${lang}_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)
endforeach()

add_library(herd_deps INTERFACE)
target_include_directories(herd_deps SYSTEM INTERFACE ${p}/include ${p}/include/bullet ${p}/include/recastnavigation
  ${p}/include/stb)
target_link_libraries(herd_deps INTERFACE
  ${p}/lib/libsqlite3.a ${p}/lib/libz.a ${p}/lib/libnettle.a ${p}/lib/libstb.a
  ${p}/lib/libBulletDynamics.a ${p}/lib/libBulletCollision.a ${p}/lib/libLinearMath.a
  ${p}/lib/libDetourCrowd.a ${p}/lib/libDetour.a ${p}/lib/libRecast.a)
# Header-only, in the prefix's include folder like the others.
add_library(CLI11::CLI11 INTERFACE IMPORTED)
if(HERD_WINDOW)
  # SDL's own headers first: the sysroot's old include/SDL would shadow them.
  target_include_directories(herd_deps SYSTEM BEFORE INTERFACE ${p}/include/SDL2 ${p}/include/imgui)
  target_link_libraries(herd_deps INTERFACE ${p}/lib/libimgui.a ${p}/lib/libSDL2.a)
endif()

# The two programs: `herd` (herd.js, herd.wasm, herd.data) for the page, built only with the
# window; `herd_node`, the headless game and tools on node's own file system, from the same
# objects (the page's one with the window code in it).
function(herd_web_programs)
  # WebGL 2 only: the renderer speaks GL ES 3.0 (the page shows its error card without it). The
  # node program has the window code linked in too, never called.
  set(common -sALLOW_MEMORY_GROWTH=1 -sSTACK_SIZE=4MB -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)
  add_executable(herd_node $<TARGET_PROPERTY:herd,SOURCES>)
  target_link_libraries(herd_node PRIVATE herd_app)
  target_compile_definitions(herd_engine PRIVATE HERD_NODE_CONTENT_DIR="${HERD_NODE_CONTENT_DIR}")
  set_target_properties(herd_node PROPERTIES SUFFIX ".js" OUTPUT_NAME "herd" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/node)
  target_link_options(herd_node PRIVATE ${common} -sEXIT_RUNTIME=1 -sENVIRONMENT=node -sNODERAWFS=1)
  if(HERD_WINDOW)
    set_target_properties(herd PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/site)
    target_link_options(herd PRIVATE ${common} -sENVIRONMENT=web -lidbfs.js -sFORCE_FILESYSTEM=1
      -sEXPORTED_RUNTIME_METHODS=FS,addRunDependency,removeRunDependency
      "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=$autoResumeAudioContext,$dynCall"
      "SHELL:--preload-file ${CMAKE_CURRENT_SOURCE_DIR}/content@/content"
      # The UI's fonts where it looks for them natively (Debian's fonts-dejavu-core). SHELL:
      # keeps each flag with its file (CMake folds repeated options into one).
      "SHELL:--preload-file /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf@/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
      "SHELL:--preload-file /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf@/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf")
  else()
    set_target_properties(herd PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
endfunction()
