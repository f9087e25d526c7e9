# The window on a million-row ban log (or one of each of ROWS...): Open to the
# first painted rows beside the core's own load, Delete, Find to the last row,
# Delete old, Save beside cp and sync, peak memory.
# Only with the window (QEV_BUILD_GUI).
if(NOT TARGET editorwindow)
  return()
endif()
add_executable(bench_gui ${CMAKE_CURRENT_LIST_DIR}/gui_open_bench.cpp)
target_link_libraries(bench_gui PRIVATE editorwindow banfiles tableops)
target_include_directories(bench_gui PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)  # the realistic ban log
