# The font tests render the sample fonts with the generator of the sample-data
# builder.
target_link_libraries(${test_target} PRIVATE tools)
