# A sound server that never answers: a program of its own, since the audio
# machinery is one per process and stays stuck.
add_executable(hostile_sound_tests ${CMAKE_CURRENT_LIST_DIR}/sound_test.cpp)
target_include_directories(hostile_sound_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests/e2e ${PROJECT_SOURCE_DIR}/tests/platform)
target_link_libraries(hostile_sound_tests PRIVATE tavik_app tavik_qt_test_main Qt6::Test Qt6::Network)
gtest_discover_tests(hostile_sound_tests DISCOVERY_TIMEOUT 30 PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
