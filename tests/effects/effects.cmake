# The sample effects include the variants the data builder expands.
target_link_libraries(${test_target} PRIVATE tools)
