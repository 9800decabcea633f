target_link_libraries(fuzz_${name} PRIVATE shell)
# The sample archive and language files the data build makes.
target_compile_definitions(fuzz_${name} PRIVATE QOR_BINARY_DIR="${PROJECT_BINARY_DIR}")
if(TARGET game_data)
  add_dependencies(fuzz_${name} game_data)
endif()
