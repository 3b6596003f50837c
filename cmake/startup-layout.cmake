# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT

# Start-up layout: on the builds it was made for, the static PIE puts the code
# and data start-up touches at the head of .text, .rodata, .data and .bss, on
# the fewest pages (tools/startup-layout.py writes the layouts in cmake/layout/).
# Elsewhere the program links as before. The probe link is linux-link.cmake's.
#
# - glibc (GNU ld): a script that gathers the input sections beside the
#   default script's own.
# - musl (lld): a symbol order, .init and .fini before .text, each segment
#   on pages of its own (RELRO then starts on a page and spans one page
#   fewer) and .dynamic, which only start-up reads, read-only.
#
# glibc picks its string functions for the processor it runs on (AVX-512,
# EVEX, others on an AMD EPYC), so a layout takes every variant of each
# string function the run called. Measured side by side on 2026-12-18 on
# an Intel Xeon (16 cores, Linux 6.18; 3 x 2,000 rounds, the floor 27.8
# faults): the default build 30.4 page faults a run with a layout naming
# the EVEX variants alone, 29.5 with every variant, 29.4 made there;
# clang-libcxx 27.7 and 26.6; time 1.02-1.03 times the floor for all. On
# 2026-12-19 on an AMD EPYC (15 cores): musl x86-64 from 15.8 faults to
# 8.8 and from 1.37 to 1.26 times its musl floor, i686 from 13.8 to 7.8
# and from 1.24 to 1.13-1.19. The writer traces a native run, so the
# processors the build machine runs only under qemu have no layout.
include(CheckCXXSourceCompiles)
include(CMakePushCheckState)

if(NOT HELLO_STARTUP_LAYOUT OR NOT HELLO_LINK STREQUAL "static-pie")
    return()
endif()

set(layouts ${CMAKE_CURRENT_LIST_DIR}/layout)
if(HELLO_C_LIBRARY STREQUAL "musl")
    set(layout ${layouts}/${CMAKE_SYSTEM_PROCESSOR}-musl.order)
    # A stale entry only loses its gain: lld need not warn of it.
    set(layout_options
        -Wl,--symbol-ordering-file=${layout} -Wl,--no-warn-symbol-ordering
        -Wl,-T,${layouts}/musl-init-fini.ld -Wl,-z,separate-loadable-segments -Wl,-z,rodynamic)
    set(layout_files ${layout} ${layouts}/musl-init-fini.ld)
    set(layout_trait startup-order)
elseif(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64" AND HELLO_USES_LIBCXX)
    set(layout ${layouts}/x86_64-libc++.ld)
elseif(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
    set(layout ${layouts}/x86_64-libstdc++.ld)
endif()
if(NOT DEFINED layout OR NOT EXISTS ${layout})
    return()
endif()
if(NOT DEFINED layout_options)
    set(layout_options -Wl,-T,${layout})
    set(layout_files ${layout})
    set(layout_trait startup-layout)
endif()

cmake_push_check_state(RESET)
set(CMAKE_REQUIRED_QUIET ON)
# The linker must take the layout as it is: a linker that is not the one it
# was written for, or one that warns about it, links without.
set(CMAKE_REQUIRED_FLAGS -fPIE)
set(CMAKE_REQUIRED_LINK_OPTIONS ${static_pie_options} ${layout_options})
check_cxx_source_compiles("${probe_source}" HELLO_CAN_USE_STARTUP_LAYOUT FAIL_REGEX "warning")
cmake_pop_check_state()

if(HELLO_CAN_USE_STARTUP_LAYOUT)
    target_link_options(hello-world PRIVATE ${layout_options})
    set_property(TARGET hello-world APPEND PROPERTY LINK_DEPENDS ${layout_files})
    list(APPEND HELLO_TRAITS ${layout_trait})
endif()
