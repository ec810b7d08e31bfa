# Which module every file of the module folders belongs to, one file per line: this is the only
# statement of membership. A new or renamed file is a line here (CMake stops on a listed file
# that is missing; the include-direction test names a file in no list). The libraries build the
# .cpp files of their lists, install their headers, and the include-direction test reads the
# same lists (written to SourceModules.txt in the build folder).
#
# herd_files(<module> <folder> [ONLY <condition>] <file>...) puts <folder>/<file> into <module>
# (engine, toolkit, game, app, program); with ONLY, the files build only where <condition>
# holds (they still belong to the module).
set(root ${CMAKE_CURRENT_SOURCE_DIR})
set(HERD_MODULE_NAMES engine toolkit game app program)
foreach(module ${HERD_MODULE_NAMES})
  string(TOUPPER ${module} upper)
  set(HERD_${upper}_SOURCES "")
  set(HERD_${upper}_HEADERS "")
endforeach()
set(HERD_SOURCE_MODULES "")

macro(herd_files module folder)
  set(files ${ARGN})
  set(built TRUE)
  if(files MATCHES "^ONLY;")
    list(POP_FRONT files)
    set(condition "")
    # The condition runs to the first file name (a word with a dot).
    while(files)
      list(GET files 0 word)
      if(word MATCHES "\\.")
        break()
      endif()
      list(APPEND condition ${word})
      list(POP_FRONT files)
    endwhile()
    if(NOT (${condition}))
      set(built FALSE)
    endif()
  endif()
  string(TOUPPER ${module} upper)
  foreach(file ${files})
    list(APPEND HERD_SOURCE_MODULES "${module} ${folder}/${file}")
    if(built AND file MATCHES "\\.cpp$")
      list(APPEND HERD_${upper}_SOURCES ${root}/${folder}/${file})
    elseif(built)
      list(APPEND HERD_${upper}_HEADERS ${folder}/${file})
    endif()
  endforeach()
endmacro()

# engine/: the platform layer.
herd_files(engine engine
  AnimationClips.cpp
  AnimationClips.h
  Animator.cpp
  Animator.h
  AnimatorController.cpp
  AnimatorController.h
  Application.cpp
  Application.h
  Assert.cpp
  Assert.h
  AssetCache.cpp
  AssetCache.h
  AssetPackage.cpp
  AssetPackage.h
  BlockPool.cpp
  BlockPool.h
  Clipboard.cpp
  Clipboard.h
  Component.cpp
  Component.h
  Content.cpp
  Content.h
  DetailLevels.cpp
  DetailLevels.h
  Ease.cpp
  Ease.h
  Errors.h
  Event.h
  FileGlob.cpp
  FileGlob.h
  GameObject.cpp
  GameObject.h
  InlineVector.h
  Input.cpp
  Input.h
  JsonText.cpp
  JsonText.h
  Layers.cpp
  Layers.h
  Lifecycle.h
  Log.cpp
  Log.h
  NameRegistry.h
  NumberText.cpp
  NumberText.h
  Object.cpp
  Object.h
  PackedPool.cpp
  PackedPool.h
  PoolSupport.h
  Prefs.cpp
  Prefs.h
  Random.cpp
  Random.h
  Ref.h
  Registry.cpp
  Registry.h
  RegistryCodecs.h
  Result.h
  Routine.cpp
  Routine.h
  RoutineRunner.h
  Scene.cpp
  Scene.h
  SceneAtLoad.cpp
  SceneAtLoad.h
  ScreenInsets.h
  SqliteStore.cpp
  SqliteStore.h
  Task.cpp
  Task.h
  Time.cpp
  Time.h
  Transform.cpp
  Transform.h
  TreeVersion.h
  Tween.cpp
  Tween.h
  Variables.h
  audio/AudioOutput.h
  audio/Mixer.cpp
  audio/Mixer.h
  audio/Synth.cpp
  audio/Synth.h
  camera/Camera.cpp
  camera/Camera.h
  camera/CameraRig.h
  camera/VirtualCamera.cpp
  camera/VirtualCamera.h
  graph/Flow.cpp
  graph/Flow.h
  graph/FlowRoutines.cpp
  graph/GraphAsset.cpp
  graph/GraphAsset.h
  graph/GraphHost.cpp
  graph/GraphHost.h
  graph/GraphNode.h
  graph/GraphValue.cpp
  graph/GraphValue.h
  graph/NodeRegistry.h
  graph/Operations.cpp
  graph/Operations.h
  graph/WaitNode.cpp
  graph/WaitNode.h
  graph/nodes/EventNodes.cpp
  graph/nodes/EventNodes.h
  graph/nodes/FlowNodes.cpp
  graph/nodes/FlowNodes.h
  graph/nodes/LiteralNodes.cpp
  graph/nodes/LiteralNodes.h
  graph/nodes/ObjectNodes.cpp
  graph/nodes/ObjectNodes.h
  graph/nodes/VariableNodes.cpp
  graph/nodes/VariableNodes.h
  http/Gzip.cpp
  http/Gzip.h
  http/HttpClient.cpp
  http/HttpClient.h
  http/Signing.cpp
  http/Signing.h
  image/Image.cpp
  image/Image.h
  image/Sprite.cpp
  image/Sprite.h
  mesh/Material.h
  mesh/MeshRenderer.cpp
  mesh/MeshRenderer.h
  mesh/MeshShape.cpp
  mesh/MeshShape.h
  mesh/PrimitiveMesh.cpp
  mesh/PrimitiveMesh.h
  nav/NavAgent.cpp
  nav/NavAgent.h
  nav/NavBuildSettings.h
  nav/NavFloor.cpp
  nav/NavFloor.h
  nav/NavMeshBuilder.cpp
  nav/NavMeshBuilder.h
  nav/NavObstacle.cpp
  nav/NavObstacle.h
  nav/NavSurface.cpp
  nav/NavSurface.h
  path/BezierPath.cpp
  path/BezierPath.h
  path/PathHolder.cpp
  path/PathHolder.h
  path/PathSpaceNames.h
  physics/Bounds.h
  physics/BoxCollider.cpp
  physics/BoxCollider.h
  physics/BulletConvert.h
  physics/BulletInternals.cpp
  physics/BulletInternals.h
  physics/CapsuleCollider.cpp
  physics/CapsuleCollider.h
  physics/Collider.cpp
  physics/Collider.h
  physics/Collision.h
  physics/InPlace.h
  physics/OrderedPairCache.cpp
  physics/OrderedPairCache.h
  physics/OverlapTable.h
  physics/PairFilter.h
  physics/Physics.cpp
  physics/Physics.h
  physics/PhysicsBody.cpp
  physics/PhysicsBody.h
  physics/PhysicsWorld.h
  physics/ShapeQueries.cpp
  physics/ShapeQueries.h
  physics/SphereCollider.cpp
  physics/SphereCollider.h
  physics/TriggerPairs.cpp
  physics/WorldProxies.h
  physics/WorldSync.cpp
  platform/BrowserPage.cpp
  platform/BrowserPage.h
  platform/Content.h
  platform/FrameLoop.cpp
  platform/FrameLoop.h
  platform/Platform.h
  platform/Storage.h
  ui/UiButton.cpp
  ui/UiButton.h
  ui/UiCanvas.cpp
  ui/UiCanvas.h
  ui/UiImage.cpp
  ui/UiImage.h
  ui/UiPaint.h
  ui/UiRect.cpp
  ui/UiRect.h
  ui/UiRow.cpp
  ui/UiRow.h
  ui/UiSystem.cpp
  ui/UiSystem.h
  ui/UiText.cpp
  ui/UiText.h
  ui/UiToggle.cpp
  ui/UiToggle.h
  ui/UiWideLayout.cpp
  ui/UiWideLayout.h
)

herd_files(engine engine ONLY HERD_WINDOW
  audio/AudioOutput.cpp
  render/DrawItem.h
  render/Gl.cpp
  render/Gl.h
  render/GlDialect.h
  render/HeadlessUi.cpp
  render/HeadlessUi.h
  render/RenderTarget.cpp
  render/RenderTarget.h
  render/Renderer.cpp
  render/Renderer.h
  render/SceneRenderer.cpp
  render/SceneRenderer.h
  render/Screenshot.cpp
  render/Screenshot.h
  render/ShaderProgram.cpp
  render/ShaderProgram.h
  render/Texture.cpp
  render/Texture.h
  render/UiDrawPass.cpp
  render/UiDrawPass.h
  render/UiFontSet.h
  render/UiPainter.cpp
  render/UiPainter.h
  render/UiRenderer.cpp
  render/UiRenderer.h
  ui/UiPaint.cpp
  window/Window.cpp
  window/Window.h
  window/WindowHooks.h
)

herd_files(engine engine ONLY NOT HERD_WEB
  http/CurlHttpClient.cpp
  platform/native/Content.cpp
  platform/native/Storage.cpp
)

herd_files(engine engine ONLY HERD_WEB
  platform/web/Content.cpp
  platform/web/HttpClient.cpp
  platform/web/Storage.cpp
)

# toolkit/: the toolkit; `Helper::Common` is the game module's.
herd_files(toolkit toolkit
  AnimatorExtend.cpp
  AnimatorExtend.h
  AnimatorOverCallback.cpp
  AnimatorOverCallback.h
  CommonPelmor.cpp
  CommonPelmor.h
  DictPool.cpp
  DictPool.h
  EventManager.h
  GlobalVariables.h
  IEasyPool.h
  ILevelBuild.h
  PelmorExtensions.cpp
  PelmorExtensions.h
  PelmorStringExtensions.cpp
  PelmorStringExtensions.h
  QueueStuff.cpp
  QueueStuff.h
  QueueStuffExtensions.cpp
  QueueStuffExtensions.h
  QueueStuffInstance.h
  SeededRandom.cpp
  SeededRandom.h
  Singleton.h
  SingletonMachine.h
  SingletonState.h
  SoundSwitch.cpp
  SoundSwitch.h
  StateBase.cpp
  StateBase.h
  StateClasses.cpp
  StateClasses.h
)

herd_files(game toolkit
  Common.cpp
  Common.h
)

# puzzle/: the puzzle game; its level controller, level item and follow camera are the toolkit's.
herd_files(game puzzle
  AnimalTapPicker.cpp
  AnimalTapPicker.h
  ArenaFraming.cpp
  ArenaFraming.h
  AutoAirWall.h
  FirstHint.cpp
  FirstHint.h
  HerdEffects.cpp
  HerdEffects.h
  HerdSounds.cpp
  HerdSounds.h
  KillerReveal.cpp
  KillerReveal.h
  LargerText.cpp
  LargerText.h
  LevelLabel.cpp
  LevelLabel.h
  LevelListFile.cpp
  LevelListFile.h
  PauseMenu.cpp
  PauseMenu.h
  PuzzleLevel.cpp
  PuzzleLevel.h
  PuzzleManager.cpp
  PuzzleManager.h
  SoundSynth.cpp
  SoundSynth.h
  UIGameManager.cpp
  UIGameManager.h
)

herd_files(toolkit puzzle
  CameraFollowerCenter.cpp
  CameraFollowerCenter.h
  LevelControllerPuzzle.cpp
  LevelControllerPuzzle.h
  LevelItemPuzzle.h
)

# animals/: the herd; the ragdoll switches are the toolkit's (one ragdoll type in both modules).
herd_files(game animals
  AnimalBody.cpp
  AnimalBody.h
  AnimalLevel.cpp
  AnimalLevel.h
  AnimalSetting.cpp
  AnimalSetting.h
  AnimalState.cpp
  AnimalState.h
  AnimalStateAlive.cpp
  AnimalStateAlive.h
  AnimalStateClick.cpp
  AnimalStateClick.h
  AnimalStateDaze.cpp
  AnimalStateDaze.h
  AnimalStateDead.cpp
  AnimalStateDead.h
  AnimalStateEating.cpp
  AnimalStateEating.h
  AnimalStateFail.cpp
  AnimalStateFail.h
  AnimalStateHunting.cpp
  AnimalStateHunting.h
  AnimalStateWalking.cpp
  AnimalStateWalking.h
  AnimalStateWin.cpp
  AnimalStateWin.h
  AnimalType.h
  BodySpacing.cpp
  BodySpacing.h
)

herd_files(toolkit animals
  EasyRagdoll.cpp
  EasyRagdoll.h
  RogdollToggle.cpp
  RogdollToggle.h
)

# runner/: the runner-level template.
herd_files(game runner
  GeneratedContainer.cpp
  GeneratedContainer.h
  IslandGenerator.cpp
  IslandGenerator.h
  LaneObstacle.cpp
  LaneObstacle.h
  LaneRunner.cpp
  LaneRunner.h
  LevelController.cpp
  LevelController.h
  LevelItem.h
  MapGenerator.cpp
  MapGenerator.h
  MapManager.cpp
  MapManager.h
  ObstacleGenerator.cpp
  ObstacleGenerator.h
  ObstacleSetting.cpp
  ObstacleSetting.h
  PathBuilder.cpp
  PathBuilder.h
  RunnerCamera.cpp
  RunnerCamera.h
  RunnerGame.cpp
  RunnerGame.h
  RunnerLevelCheck.cpp
  RunnerLevelCheck.h
  RunnerScreens.cpp
  RunnerScreens.h
  RunnerSounds.cpp
  RunnerSounds.h
  RunwayGenerator.cpp
  RunwayGenerator.h
  RunwayScenery.cpp
  RunwayScenery.h
  TileMap.cpp
  TileMap.h
)

# input/: the player's input controller.
herd_files(game input
  PlayerInputController.cpp
  PlayerInputController.h
)

# graphnodes/: graph nodes; the event-hub and flow nodes are the toolkit's.
herd_files(game graphnodes
  DoMoveAfterUnit.cpp
  DoMoveAfterUnit.h
  DoMoveAndHideUnit.cpp
  DoMoveAndHideUnit.h
  DoMoveUnitBase.cpp
  DoMoveUnitBase.h
)

herd_files(toolkit graphnodes
  EventHubUnit.h
  EventManagerBoolUnits.cpp
  EventManagerBoolUnits.h
  EventManagerTransformUnits.cpp
  EventManagerTransformUnits.h
  ListRandom.cpp
  ListRandom.h
  YieldNode.cpp
  YieldNode.h
)

# ambient/: scenery and interface effects; the `Pelmor` ones are the toolkit's.
herd_files(game ambient
  BuildManager.cpp
  BuildManager.h
  CloudMove.cpp
  CloudMove.h
  TapPopEffect.cpp
  TapPopEffect.h
)

herd_files(toolkit ambient
  FloatingStuff.cpp
  FloatingStuff.h
  RotateSelf.cpp
  RotateSelf.h
  UIEffectController.cpp
  UIEffectController.h
  UiLookAtCamera.cpp
  UiLookAtCamera.h
)

# analytics/: the publisher analytics layer and its diagnostics screen.
herd_files(game analytics
  AnalyticsDatabase.cpp
  AnalyticsDatabase.h
  AnalyticsManager.cpp
  AnalyticsManager.h
  AnalyticsStorageHelper.cpp
  AnalyticsStorageHelper.h
  CollectorClient.cpp
  CollectorClient.h
  CollectorEvent.cpp
  CollectorEvent.h
  GameAnalyticsProvider.cpp
  GameAnalyticsProvider.h
  GameAnalyticsWrapper.cpp
  GameAnalyticsWrapper.h
  IAnalyticsProvider.h
  OutsideServices.cpp
  OutsideServices.h
  VoskBehaviour.cpp
  VoskBehaviour.h
  VoskLog.cpp
  VoskLog.h
  VoskSDK.cpp
  VoskSDK.h
  VoskSettings.cpp
  VoskSettings.h
  diagnostics/VoskDiagnosticsManager.cpp
  diagnostics/VoskDiagnosticsManager.h
  diagnostics/VoskDiagnosticsScreen.cpp
  diagnostics/VoskDiagnosticsScreen.h
)

herd_files(game analytics ONLY HERD_DIAGNOSTICS
  diagnostics/VoskDiagnosticsPaint.cpp
)

# app/: the program's command line and designer tools; main() and the counting operator new go
# into the program only (see NewCount.h).
herd_files(app app
  AnalyticsFeed.cpp
  AnalyticsFeed.h
  Autoplay.cpp
  Autoplay.h
  BalanceTool.h
  CheckContent.cpp
  CheckContent.h
  ContentLocation.cpp
  ContentLocation.h
  IslandTool.cpp
  IslandTool.h
  LevelsTool.cpp
  LevelsTool.h
  LogRouting.cpp
  LogRouting.h
  NewCount.h
  Options.cpp
  Options.h
  RunnerAutoplay.cpp
  RunnerAutoplay.h
  RunwayTool.cpp
  RunwayTool.h
  SceneChoice.cpp
  SceneChoice.h
  Script.cpp
  Script.h
  TextDiff.cpp
  TextDiff.h
  TileMapTool.cpp
  TileMapTool.h
  WindowRun.cpp
  WindowRun.h
)

herd_files(app app ONLY NOT HERD_WEB
  BalanceTool.cpp
)

herd_files(program app
  NewCount.cpp
  main.cpp
)

herd_files(app app ONLY HERD_WEB
  web/BalanceTool.cpp
)

# The suite's and the benchmarks' programs take every file of their folders: they are no module.
file(GLOB_RECURSE HERD_TEST_SOURCES CONFIGURE_DEPENDS ${root}/tests/*.cpp)
file(GLOB_RECURSE HERD_BENCH_SOURCES CONFIGURE_DEPENDS ${root}/bench/*.cpp)
string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" rootPattern "${root}")
if(NOT HERD_WINDOW)
  list(FILTER HERD_TEST_SOURCES EXCLUDE REGEX "^${rootPattern}/tests/(render|window)/")
  list(FILTER HERD_BENCH_SOURCES EXCLUDE REGEX "^${rootPattern}/bench/(Render|Window)[^/]*\\.cpp$")
endif()
if(NOT HERD_DIAGNOSTICS)
  list(FILTER HERD_TEST_SOURCES EXCLUDE REGEX "^${rootPattern}/tests/analytics/diagnostics/")
endif()

list(JOIN HERD_SOURCE_MODULES "\n" membership)
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/SourceModules.txt CONTENT "${membership}\n")

# A static library needs at least one source.
foreach(v HERD_ENGINE_SOURCES HERD_TOOLKIT_SOURCES HERD_GAME_SOURCES)
  if(NOT ${v})
    set(${v} ${root}/cmake/empty.cpp)
  endif()
endforeach()
