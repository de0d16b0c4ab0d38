# Two real tavik processes on a private Xvfb display, linked over 127.0.0.1 and
# played through xdotool; checks both archive files and screenshots of both windows.
add_test(NAME two_processes
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/two_processes_test.sh
          $<TARGET_FILE:tavik> ${CMAKE_CURRENT_BINARY_DIR}/two_processes)
set_tests_properties(two_processes PROPERTIES
  TIMEOUT 120
  LABELS e2e)

# The same, through a relay of plain sockets, for resign, take back, resume
# of a broken link and the streamed restore.
add_test(NAME two_processes_extensions
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/two_processes_extensions_test.sh
          $<TARGET_FILE:tavik> $<TARGET_FILE:tavik-archive> ${CMAKE_CURRENT_SOURCE_DIR}/e2e_relay.py
          ${CMAKE_CURRENT_BINARY_DIR}/two_processes_extensions)
set_tests_properties(two_processes_extensions PROPERTIES
  TIMEOUT 300
  LABELS e2e)
