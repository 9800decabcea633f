# The builder program itself runs every generator (the test program above only
# holds the generator units its tests use).
add_test(NAME qor_datagen_writes_the_sample_data
  COMMAND qor_datagen ${CMAKE_CURRENT_BINARY_DIR}/datagen-check)

# The sample-archive tests install the program folder's packed archive.
if(TARGET game_data)
  add_dependencies(${test_target} game_data)
endif()
