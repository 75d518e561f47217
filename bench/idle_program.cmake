# bench_idle_program [--quick]: the budget's idle row: the whole program offscreen with the link
# open on the simulated device and no traffic, side by side with the same program on a build of
# the link library whose receive wait ends every 80 ms (libCorvexUsb.so in periodic-wait/, taken
# through LD_LIBRARY_PATH as any other build of the library could be). A measurement, never run
# as a test.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BENCH_IDLE_LIBUSB REQUIRED IMPORTED_TARGET libusb-1.0)

# The library's own sources, compiled once more with the short wait.
set(periodic_wait_sources)
foreach(part corvexusb_core corvexusb_model)
  get_target_property(sources ${part} SOURCES)
  foreach(source ${sources})
    if(NOT IS_ABSOLUTE ${source})
      set(source ${PROJECT_SOURCE_DIR}/corvexusb/${source})
    endif()
    list(APPEND periodic_wait_sources ${source})
  endforeach()
endforeach()
add_library(CorvexUsb_periodic_wait SHARED ${periodic_wait_sources})
target_compile_definitions(CorvexUsb_periodic_wait PRIVATE CORVEXUSB_RECEIVE_BOUND_MS=80)
target_include_directories(CorvexUsb_periodic_wait PRIVATE ${PROJECT_SOURCE_DIR}/corvexusb/include
                                                           ${PROJECT_SOURCE_DIR}/corvexusb/src)
target_link_libraries(CorvexUsb_periodic_wait PRIVATE Threads::Threads PkgConfig::BENCH_IDLE_LIBUSB
                                                      krdtl_warnings)
target_link_options(CorvexUsb_periodic_wait PRIVATE
                    "LINKER:--version-script=${PROJECT_SOURCE_DIR}/corvexusb/src/exports.map")
set_target_properties(CorvexUsb_periodic_wait PROPERTIES
                      OUTPUT_NAME CorvexUsb
                      VERSION 1.0.0
                      SOVERSION 1
                      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/periodic-wait)

add_executable(bench_idle_program ${CMAKE_CURRENT_LIST_DIR}/idle_program.cpp)
target_compile_definitions(bench_idle_program PRIVATE
  KRDTL_PROGRAM="$<TARGET_FILE:krdtlusb>"
  KRDTL_PERIODIC_WAIT_DIR="$<TARGET_FILE_DIR:CorvexUsb_periodic_wait>")
add_dependencies(bench_idle_program krdtlusb CorvexUsb_periodic_wait)
target_link_libraries(bench_idle_program PRIVATE krdtl_warnings)
target_include_directories(bench_idle_program PRIVATE ${PROJECT_SOURCE_DIR}/tests)
