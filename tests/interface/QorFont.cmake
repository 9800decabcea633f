# The font tests render the sample fonts with the generator of the sample-data
# builder, so the test program carries it with FreeType and libpng.
find_package(Freetype REQUIRED)
find_package(PNG REQUIRED)
target_sources(${test_target} PRIVATE ${PROJECT_SOURCE_DIR}/tools/FontData.cpp)
target_link_libraries(${test_target} PRIVATE Freetype::Freetype PNG::PNG)
