# Every dependency is a Debian package installed by scripts/install-deps.sh; a web build takes
# its own, built from Debian source packages by scripts/web.sh.
if(HERD_WEB)
  include(${CMAKE_CURRENT_LIST_DIR}/Web.cmake)
  return()
endif()
include(${CMAKE_CURRENT_LIST_DIR}/herdDependencies.cmake)
find_package(CLI11 REQUIRED)
# The suite's own: GoogleTest, and cpp-httplib for its loopback servers (the game itself speaks
# HTTP through libcurl). Without HERD_TESTS neither is needed.
if(HERD_TESTS)
  find_package(GTest REQUIRED)
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
endif()

add_library(herd_deps INTERFACE)
target_link_libraries(herd_deps INTERFACE
  SQLite::SQLite3 nlohmann_json::nlohmann_json glm::glm CURL::libcurl ZLIB::ZLIB PkgConfig::NETTLE
  PkgConfig::BULLET PkgConfig::STB herd::recast Threads::Threads)
if(HERD_WINDOW)
  target_link_libraries(herd_deps INTERFACE SDL2::SDL2 PkgConfig::EPOXY PkgConfig::IMGUI)
endif()
