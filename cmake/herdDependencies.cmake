# The libraries the engine, the toolkit and the game link, found one way by Herd's own build and
# by an installed package's herdConfig.cmake (which installs this file beside it). HERD_WINDOW
# says whether the window's libraries are wanted.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(glm REQUIRED)
find_package(CURL REQUIRED)
find_package(ZLIB REQUIRED)
# Nettle signs the analytics batches (HMAC-SHA256), natively and in the web builds alike.
pkg_check_modules(NETTLE REQUIRED IMPORTED_TARGET nettle)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
# Debian's Recast/Detour has neither a CMake package nor a pkg-config file.
if(NOT TARGET herd::recast)
  find_path(RECAST_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation REQUIRED)
  find_library(RECAST_LIB Recast REQUIRED)
  find_library(DETOUR_LIB Detour REQUIRED)
  find_library(DETOUR_CROWD_LIB DetourCrowd REQUIRED)
  add_library(herd::recast INTERFACE IMPORTED)
  set_target_properties(herd::recast PROPERTIES
    INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${RECAST_INCLUDE_DIR}"
    INTERFACE_INCLUDE_DIRECTORIES "${RECAST_INCLUDE_DIR}"
    INTERFACE_LINK_LIBRARIES "${DETOUR_CROWD_LIB};${DETOUR_LIB};${RECAST_LIB}")
endif()
if(HERD_WINDOW)
  find_package(SDL2 REQUIRED)
  pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
  pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
endif()
