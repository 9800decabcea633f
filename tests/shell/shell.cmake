# The sound tests play the sample sounds of the sample-data builder.
if(TARGET tools)
  target_link_libraries(${test_target} PRIVATE tools)
endif()
