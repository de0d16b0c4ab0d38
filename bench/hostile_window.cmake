# A hostile peer against the window's thread: a 360-stone capture, the cost
# of a chat line in a full chat area, a chat flood followed by a move.
find_package(Qt6 REQUIRED COMPONENTS Network Widgets)
add_executable(hostile_window_bench ${CMAKE_CURRENT_LIST_DIR}/hostile_window.cpp)
target_include_directories(hostile_window_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR}
  ${PROJECT_SOURCE_DIR}/tests/e2e ${PROJECT_SOURCE_DIR}/tests/platform ${PROJECT_SOURCE_DIR}/tests/hostile)
target_link_libraries(hostile_window_bench PRIVATE tavik_app Qt6::Network Qt6::Widgets benchmark::benchmark)
