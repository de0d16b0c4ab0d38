# Two real tavik processes on a private Xvfb display, linked over 127.0.0.1 and
# played through xdotool; checks both archive files and screenshots of both windows.
add_test(NAME two_processes
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/two_processes_test.sh
          $<TARGET_FILE:tavik> ${CMAKE_CURRENT_BINARY_DIR}/two_processes)
set_tests_properties(two_processes PROPERTIES
  TIMEOUT 120
  LABELS e2e)
