# A hostile peer against the archive directory: a flood of new games, the
# files it leaves and the listing of what is left.
find_package(Qt6 REQUIRED COMPONENTS Network Widgets)
add_executable(hostile_files_bench ${CMAKE_CURRENT_LIST_DIR}/hostile_files.cpp)
target_include_directories(hostile_files_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR}
  ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/tests/e2e ${PROJECT_SOURCE_DIR}/tests/platform
  ${PROJECT_SOURCE_DIR}/tests/hostile ${PROJECT_SOURCE_DIR}/tests/support)
target_link_libraries(hostile_files_bench PRIVATE tavik_app Qt6::Network Qt6::Widgets benchmark::benchmark)
