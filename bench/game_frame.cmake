# The harness and the scripted player of the play-through tests, over the
# real program and the sample archive.
target_sources(bench_game_frame PRIVATE
  ${PROJECT_SOURCE_DIR}/tests/game/PlayHarness.cpp
  ${PROJECT_SOURCE_DIR}/tests/game/DrawCheck.cpp
  ${PROJECT_SOURCE_DIR}/tests/game/GameInvariants.cpp
  ${PROJECT_SOURCE_DIR}/tests/game/RefusalCues.cpp
  ${PROJECT_SOURCE_DIR}/tests/game/BoardCues.cpp
  ${PROJECT_SOURCE_DIR}/tests/game/ScriptedPlayer.cpp)
target_link_libraries(bench_game_frame PRIVATE shell)
target_compile_definitions(bench_game_frame PRIVATE QOR_BINARY_DIR="${PROJECT_BINARY_DIR}")
if(TARGET game_data)
  add_dependencies(bench_game_frame game_data)
endif()
