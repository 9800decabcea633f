# The rules' tests load the sample board that the data builder writes.
if(TARGET tools)
  target_link_libraries(${test_target} PRIVATE tools)
endif()
