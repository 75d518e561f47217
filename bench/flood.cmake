# bench_flood [seconds]: the simulated device floods the terminal window (offscreen, with the
# real document, receiver and hand-off) with 4091-byte text frames while a 10 ms timer on the UI
# thread records how late it fires (and, for comparison, as long beforehand without the flood).
# Prints the frames and MB/s received, the heartbeat's worst and 99th-percentile lateness, the
# redraws, the UI thread's longest step, and whether the final text is what a window-less view
# makes of the same texts. A measurement, never run as a test.
if(KRDTL_BUILD_GUI)
  add_executable(bench_flood ${CMAKE_CURRENT_LIST_DIR}/flood_main.cpp)
  target_link_libraries(bench_flood PRIVATE krdtl_terminal_qt krdtl_link CorvexUsb)
endif()
