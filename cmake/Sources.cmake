# Sources are found by folder, so adding a file needs no edit here. A file's
# module decides its target: the toolkit module also owns the files listed in
# HERD_TOOLKIT_ELSEWHERE, which live in their subsystem's folder. This is the only
# place a file's module is stated: each target passes HERD_MODULE to its files,
# whose registrations take their module from it, and the include-direction test
# reads these lists.
set(root ${CMAKE_CURRENT_SOURCE_DIR})

file(GLOB_RECURSE HERD_ENGINE_SOURCES CONFIGURE_DEPENDS ${root}/engine/*.cpp)

set(HERD_TOOLKIT_ELSEWHERE
  puzzle/LevelControllerPuzzle*.cpp
  puzzle/LevelItemPuzzle.h
  puzzle/CameraFollowerCenter*.cpp
  animals/EasyRagdoll*.cpp
  animals/RogdollToggle*.cpp
  ambient/FloatingStuff*.cpp
  ambient/RotateSelf*.cpp
  ambient/UiLookAtCamera*.cpp
  ambient/UIEffectController*.cpp
  graphnodes/EventHubUnit.h
  graphnodes/EventManagerBoolUnits.cpp
  graphnodes/EventManagerTransformUnits.cpp
  graphnodes/ListRandom.cpp
  graphnodes/YieldNode.cpp)

# The game module's helper class `Common` belongs to the foundation subsystem, so it lives in
# toolkit/ while building into the game module.
set(HERD_GAME_IN_TOOLKIT
  toolkit/Common.cpp)

file(GLOB_RECURSE HERD_TOOLKIT_SOURCES CONFIGURE_DEPENDS ${root}/toolkit/*.cpp)
set(HERD_GAME_FROM_TOOLKIT "")
foreach(pattern ${HERD_GAME_IN_TOOLKIT})
  file(GLOB matched CONFIGURE_DEPENDS ${root}/${pattern})
  list(APPEND HERD_GAME_FROM_TOOLKIT ${matched})
endforeach()
if(HERD_GAME_FROM_TOOLKIT)
  list(REMOVE_ITEM HERD_TOOLKIT_SOURCES ${HERD_GAME_FROM_TOOLKIT})
endif()
foreach(pattern ${HERD_TOOLKIT_ELSEWHERE})
  file(GLOB matched CONFIGURE_DEPENDS ${root}/${pattern})
  list(APPEND HERD_TOOLKIT_SOURCES ${matched})
endforeach()

set(HERD_GAME_SOURCES "")
foreach(dir puzzle animals runner input graphnodes ambient analytics)
  file(GLOB_RECURSE matched CONFIGURE_DEPENDS ${root}/${dir}/*.cpp)
  list(APPEND HERD_GAME_SOURCES ${matched})
endforeach()
if(HERD_TOOLKIT_SOURCES)
  list(REMOVE_ITEM HERD_GAME_SOURCES ${HERD_TOOLKIT_SOURCES})
endif()
list(APPEND HERD_GAME_SOURCES ${HERD_GAME_FROM_TOOLKIT})

file(GLOB_RECURSE HERD_APP_SOURCES CONFIGURE_DEPENDS ${root}/app/*.cpp)
# main() and the counting operator new go into the program only (see NewCount.h).
list(REMOVE_ITEM HERD_APP_SOURCES ${root}/app/main.cpp ${root}/app/NewCount.cpp)
file(GLOB_RECURSE HERD_TEST_SOURCES CONFIGURE_DEPENDS ${root}/tests/*.cpp)
file(GLOB_RECURSE HERD_BENCH_SOURCES CONFIGURE_DEPENDS ${root}/bench/*.cpp)

# Without HERD_WINDOW there is no SDL, GL or Dear ImGui to build the window and renderer on.
if(NOT HERD_WINDOW)
  string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" rootPattern "${root}")
  list(FILTER HERD_ENGINE_SOURCES EXCLUDE REGEX "^${rootPattern}/engine/(render|window)/")
  list(FILTER HERD_ENGINE_SOURCES EXCLUDE REGEX "^${rootPattern}/engine/audio/AudioOutput\\.cpp$")
  list(FILTER HERD_ENGINE_SOURCES EXCLUDE REGEX "^${rootPattern}/engine/ui/UiPaint[^/]*\\.cpp$")
  list(FILTER HERD_TEST_SOURCES EXCLUDE REGEX "^${rootPattern}/tests/(render|window)/")
  list(FILTER HERD_BENCH_SOURCES EXCLUDE REGEX "^${rootPattern}/bench/Render[^/]*\\.cpp$")
endif()

# The browser-only code (engine/platform/web/, app/web/) builds only for the web, the native-only
# (engine/platform/native/) only natively; libcurl and child processes (the balance tool) do not
# exist on the web.
string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" webRoot "${root}")
if(HERD_WEB)
  list(FILTER HERD_ENGINE_SOURCES EXCLUDE REGEX "^${webRoot}/engine/(http/CurlHttpClient\\.cpp|platform/native/)")
  list(FILTER HERD_APP_SOURCES EXCLUDE REGEX "^${webRoot}/app/BalanceTool\\.cpp$")
else()
  list(FILTER HERD_ENGINE_SOURCES EXCLUDE REGEX "^${webRoot}/engine/platform/web/")
  list(FILTER HERD_APP_SOURCES EXCLUDE REGEX "^${webRoot}/app/web/")
endif()

if(NOT HERD_DIAGNOSTICS)
  string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" diagnosticsRoot "${root}")
  # The components stay (inert) so the content loads in every build; the painting goes.
  list(FILTER HERD_GAME_SOURCES EXCLUDE REGEX "^${diagnosticsRoot}/analytics/diagnostics/VoskDiagnosticsPaint\\.cpp$")
  list(FILTER HERD_TEST_SOURCES EXCLUDE REGEX "^${diagnosticsRoot}/tests/analytics/diagnostics/")
endif()

# A static library needs at least one source.
foreach(v HERD_ENGINE_SOURCES HERD_TOOLKIT_SOURCES HERD_GAME_SOURCES)
  if(NOT ${v})
    set(${v} ${root}/cmake/empty.cpp)
  endif()
endforeach()
