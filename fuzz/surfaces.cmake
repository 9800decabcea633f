target_link_libraries(fuzz_${name} PRIVATE shell)
target_compile_definitions(fuzz_${name} PRIVATE QOR_FUZZ_CORPUS="${CMAKE_CURRENT_SOURCE_DIR}/corpus")
