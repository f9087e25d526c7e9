# qevban sync on SQLite and on a private MariaDB server, beside qevban rewrite.
add_executable(bench_sync ${CMAKE_CURRENT_LIST_DIR}/sync_bench.cpp)
target_link_libraries(bench_sync PRIVATE banfiles)
target_include_directories(bench_sync PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_compile_definitions(bench_sync PRIVATE QEVBAN_EXECUTABLE="$<TARGET_FILE:qevban>"
                           QEV_MARIADB_SCRIPT="${PROJECT_SOURCE_DIR}/tests/store/mariadb-server")
add_dependencies(bench_sync qevban)
