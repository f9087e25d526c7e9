# qevban purge against the core's own load + purge + save of the same ban log.
add_executable(bench_cli ${CMAKE_CURRENT_LIST_DIR}/cli_bench.cpp)
target_link_libraries(bench_cli PRIVATE qevbancli banfiles tableops)
target_compile_definitions(bench_cli PRIVATE QEVBAN_EXECUTABLE="$<TARGET_FILE:qevban>")
add_dependencies(bench_cli qevban)
