# Every dependency is a Debian package installed by scripts/install-deps.sh.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(glm REQUIRED)
find_package(CLI11 REQUIRED)
find_package(CURL REQUIRED)
find_package(ZLIB REQUIRED)
find_package(OpenSSL REQUIRED)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
# The suite's own: GoogleTest, and cpp-httplib for its loopback servers (the game itself speaks
# HTTP through libcurl). Without HERD_TESTS neither is needed.
if(HERD_TESTS)
  find_package(GTest REQUIRED)
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
endif()

find_path(RECAST_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation REQUIRED)
find_library(RECAST_LIB Recast REQUIRED)
find_library(DETOUR_LIB Detour REQUIRED)
find_library(DETOUR_CROWD_LIB DetourCrowd REQUIRED)

add_library(herd_deps INTERFACE)
target_include_directories(herd_deps SYSTEM INTERFACE ${RECAST_INCLUDE_DIR})
target_link_libraries(herd_deps INTERFACE
  SQLite::SQLite3 nlohmann_json::nlohmann_json glm::glm CURL::libcurl ZLIB::ZLIB OpenSSL::Crypto
  PkgConfig::BULLET PkgConfig::STB
  ${DETOUR_CROWD_LIB} ${DETOUR_LIB} ${RECAST_LIB} Threads::Threads)
target_compile_definitions(herd_deps INTERFACE GLM_FORCE_RADIANS GLM_ENABLE_EXPERIMENTAL)

if(HERD_DIAGNOSTICS)
  target_compile_definitions(herd_deps INTERFACE HERD_DIAGNOSTICS=1)
endif()

if(HERD_WINDOW)
  find_package(SDL2 REQUIRED)
  pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
  pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
  target_link_libraries(herd_deps INTERFACE SDL2::SDL2 PkgConfig::EPOXY PkgConfig::IMGUI)
  target_compile_definitions(herd_deps INTERFACE HERD_WINDOW=1)
endif()
