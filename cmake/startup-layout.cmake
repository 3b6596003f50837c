# Start-up layout: on the builds it was made for, the static PIE links with a
# script from cmake/layout/ that gathers the code and data start-up touches
# beside .text, .rodata, .data and .bss, on the fewest pages
# (tools/startup-layout.py writes it). Elsewhere the program links as before.
# The probe link is linux-link.cmake's.
include(CheckCXXSourceCompiles)
include(CMakePushCheckState)

# The layouts name glibc's members: none for musl.
if(NOT HELLO_STARTUP_LAYOUT OR NOT HELLO_LINK STREQUAL "static-pie"
   OR NOT CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64" OR HELLO_C_LIBRARY STREQUAL "musl")
    return()
endif()

if(HELLO_USES_LIBCXX)
    set(layout ${CMAKE_CURRENT_LIST_DIR}/layout/x86_64-libc++.ld)
else()
    set(layout ${CMAKE_CURRENT_LIST_DIR}/layout/x86_64-libstdc++.ld)
endif()
cmake_push_check_state(RESET)
set(CMAKE_REQUIRED_QUIET ON)
# The linker must take the script as it is: a linker that is not GNU ld, or
# one that warns about it, links without.
set(CMAKE_REQUIRED_FLAGS -fPIE)
set(CMAKE_REQUIRED_LINK_OPTIONS ${static_pie_options} -Wl,-T,${layout})
check_cxx_source_compiles("${probe_source}" HELLO_CAN_USE_STARTUP_LAYOUT FAIL_REGEX "warning")
cmake_pop_check_state()

if(HELLO_CAN_USE_STARTUP_LAYOUT)
    target_link_options(hello-world PRIVATE -Wl,-T,${layout})
    set_property(TARGET hello-world APPEND PROPERTY LINK_DEPENDS ${layout})
    list(APPEND HELLO_TRAITS startup-layout)
endif()
