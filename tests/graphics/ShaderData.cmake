# The filter tests load the sample filters that the sample-data builder
# generates.
target_link_libraries(${test_target} PRIVATE tools)
