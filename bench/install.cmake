# The install reads the program folder's packed sample archive.
target_link_libraries(bench_${name} PRIVATE graphics)
target_compile_definitions(bench_${name} PRIVATE QOR_GAME_ZXC="${PROJECT_BINARY_DIR}/game/game.zxc")
if(TARGET game_data)
  add_dependencies(bench_${name} game_data)
endif()
