# orvane_slow_gtests(case...): gives these GoogleTest cases of the current folder's test
# executables the CTest label `slow`, which `ctest -LE slow` leaves out. Discovered cases exist
# only once ctest has read the list that the discovery wrote, so the label is set by a file that
# ctest reads after it: call this after the folder's orvane_test.
function(orvane_slow_gtests)
  set(file ${CMAKE_CURRENT_BINARY_DIR}/slow_gtests.cmake)
  file(WRITE ${file} "set_tests_properties(${ARGN} PROPERTIES LABELS slow)\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()
