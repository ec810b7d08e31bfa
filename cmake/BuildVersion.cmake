# Writes OUTPUT, a header with the project's version and the commit the source tree is at, for
# `herd --version`. Run at every build (see CMakeLists.txt); configure_file leaves an unchanged
# header untouched, so nothing recompiles until the commit moves. A tree without git reads
# "unknown".
execute_process(
  COMMAND git -C "${SOURCE_DIR}" rev-parse --short=12 HEAD
  OUTPUT_VARIABLE HERD_GIT_COMMIT
  OUTPUT_STRIP_TRAILING_WHITESPACE
  ERROR_QUIET
  RESULT_VARIABLE failed)
if(failed OR NOT HERD_GIT_COMMIT)
  set(HERD_GIT_COMMIT unknown)
endif()
file(WRITE "${OUTPUT}.new"
  "#pragma once\n"
  "#define HERD_VERSION \"${VERSION}\"\n"
  "#define HERD_GIT_COMMIT \"${HERD_GIT_COMMIT}\"\n")
configure_file("${OUTPUT}.new" "${OUTPUT}" COPYONLY)
file(REMOVE "${OUTPUT}.new")
