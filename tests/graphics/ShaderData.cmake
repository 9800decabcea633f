# The filter tests load the sample filters that the sample-data builder
# generates, so the test program carries their generator.
target_sources(${test_target} PRIVATE ${PROJECT_SOURCE_DIR}/tools/ShaderData.cpp)
