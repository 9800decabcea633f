# The sound tests play the sample sounds of the sample-data builder.
if(TARGET tools)
  target_link_libraries(${test_target} PRIVATE tools)
endif()

# The real-window tests start the program folder as built.
if(TARGET vellomir2)
  add_dependencies(${test_target} vellomir2)
endif()
