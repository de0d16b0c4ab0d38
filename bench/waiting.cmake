# How often the real program wakes up while it waits for a caller, against
# a bare Qt window, both on a private Xvfb display (see waiting_bench.cpp).
find_package(Qt6 REQUIRED COMPONENTS Widgets)
add_executable(bare_window ${CMAKE_CURRENT_LIST_DIR}/bare_window.cpp)
target_link_libraries(bare_window PRIVATE Qt6::Widgets)
add_executable(waiting_bench ${CMAKE_CURRENT_LIST_DIR}/waiting_bench.cpp)
target_compile_definitions(waiting_bench PRIVATE
  TAVIK_PROGRAM="$<TARGET_FILE:tavik>" TAVIK_BARE_WINDOW="$<TARGET_FILE:bare_window>")
target_include_directories(waiting_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/platform)
target_link_libraries(waiting_bench PRIVATE tavik_ui benchmark::benchmark)
add_dependencies(waiting_bench tavik bare_window)
