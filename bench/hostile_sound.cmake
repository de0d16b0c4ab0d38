# A sound server that never answers, against the window's event loop.
find_package(Qt6 REQUIRED COMPONENTS Network Widgets Test)
add_executable(hostile_sound_bench ${CMAKE_CURRENT_LIST_DIR}/hostile_sound.cpp)
target_include_directories(hostile_sound_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR}
  ${PROJECT_SOURCE_DIR}/tests/e2e ${PROJECT_SOURCE_DIR}/tests/platform ${PROJECT_SOURCE_DIR}/tests/hostile)
target_link_libraries(hostile_sound_bench PRIVATE tavik_app Qt6::Network Qt6::Widgets Qt6::Test benchmark::benchmark)
