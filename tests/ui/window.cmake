# The main window TForma; widget input is simulated with Qt Test.
find_package(Qt6 REQUIRED COMPONENTS Test)
add_executable(window_tests ${CMAKE_CURRENT_LIST_DIR}/tforma_test.cpp)
target_link_libraries(window_tests PRIVATE tavik_ui tavik_qt_test_main Qt6::Test)
target_include_directories(window_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/platform)
gtest_discover_tests(window_tests PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)

# The same window on a screen of two device pixels per logical pixel.
add_executable(window_hidpi_tests ${CMAKE_CURRENT_LIST_DIR}/tforma_hidpi_test.cpp)
target_link_libraries(window_hidpi_tests PRIVATE tavik_ui tavik_qt_test_main Qt6::Test)
target_include_directories(window_hidpi_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/platform)
# The test main picks the offscreen platform unless one is named.
gtest_discover_tests(window_hidpi_tests PROPERTIES ENVIRONMENT QT_SCALE_FACTOR=2)
