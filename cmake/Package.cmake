# The libraries as a CMake package (find_package(herd): herd::engine, herd::toolkit, herd::game)
# and a pkg-config file (herd: the engine and the toolkit), installed with the program. The
# modules' headers go under include/herd/<folder>/, their include folders name include (for
# <herd/engine/...>, the spelling a consumer writes) and include/herd (for the root-relative
# spelling our own headers use among themselves).
include(CMakePackageConfigHelpers)
set(HERD_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/herd)

set_target_properties(herd_deps PROPERTIES EXPORT_NAME dependencies)
install(TARGETS herd_engine pelmor_tools herd_game herd_deps EXPORT herdTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
foreach(target herd_engine pelmor_tools herd_game)
  get_target_property(headers ${target} HERD_HEADERS)
  foreach(header ${headers})
    get_filename_component(dir ${header} DIRECTORY)
    install(FILES ${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/herd/${dir})
  endforeach()
endforeach()
install(EXPORT herdTargets NAMESPACE herd:: DESTINATION ${HERD_CMAKE_DIR})

configure_package_config_file(cmake/herdConfig.cmake.in ${CMAKE_CURRENT_BINARY_DIR}/herdConfig.cmake
  INSTALL_DESTINATION ${HERD_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/herdConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/herdConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/herdConfigVersion.cmake
  cmake/herdDependencies.cmake DESTINATION ${HERD_CMAKE_DIR})

# pkg-config knows no whole-archive dependency of one library on another, so the file links the
# two archives whole itself; their own libraries follow.
set(HERD_PC_REQUIRES "sqlite3 nlohmann_json glm libcurl zlib nettle bullet stb")
if(HERD_WINDOW)
  string(APPEND HERD_PC_REQUIRES " sdl2 epoxy imgui")
endif()
# Relative to the file's own folder, so an installed tree can move.
file(RELATIVE_PATH HERD_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" HERD_PC_TO_PREFIX "${HERD_PC_TO_PREFIX}")
configure_file(cmake/herd.pc.in ${CMAKE_CURRENT_BINARY_DIR}/herd.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/herd.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
