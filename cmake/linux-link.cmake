# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT

# How the Linux executable is linked. Starting is all the program does, and
# loading a shared C++ runtime multiplies what that costs, so by default
# (HELLO_RUNTIMES=static) it links as a static PIE where the C library can
# make one. Where it cannot (no rcrt1.o, as in Debian 12's C library for
# every processor but amd64, arm64 and i386), and with
# HELLO_RUNTIMES=static-cxx, it is a PIE on the shared C
# library with the C++ runtime linked in: it then runs on any glibc system
# without libstdc++ installed, and links glibc as Debian asks of its
# packages. HELLO_RUNTIMES=shared links every runtime shared.
#
# Sets HELLO_LINK to static-pie or pie, and adds what it decided to
# HELLO_TRAITS.
include(CheckPIESupported)

if(NOT HELLO_RUNTIMES MATCHES "^(static|static-cxx|shared)$")
    message(FATAL_ERROR "hello-world: HELLO_RUNTIMES is static, static-cxx or shared, "
                        "not '${HELLO_RUNTIMES}'")
endif()

# The probes link a program that uses the C++ runtime as the program does,
# with what the program adds to it.
set(probe_source "#include <iostream>\nint main() { std::cout << 1 << std::endl; }\n")
set(probe_dir ${CMAKE_BINARY_DIR}/CMakeFiles/hello-link-probe)
file(WRITE ${probe_dir}/probe.cpp "${probe_source}")
set(probe_sources ${probe_dir}/probe.cpp)
if(HELLO_ARM_KERNEL_ATOMICS)
    # ARMv5: the atomic operations that the C++ runtime calls, which no
    # library of the toolchain serves there.
    target_sources(hello-world PRIVATE src/arm-atomics.cpp)
    list(APPEND probe_sources ${PROJECT_SOURCE_DIR}/src/arm-atomics.cpp)
    list(APPEND HELLO_TRAITS armv5)
endif()

if(HELLO_RUNTIMES STREQUAL "static")
    # Plain -static-pie only: CMake's own PIE handling would add -pie and
    # quietly turn the link dynamic again.
    set(static_pie_options -static-pie -Wl,--gc-sections)
    if(NOT DEFINED HELLO_CAN_LINK_STATIC_PIE)
        try_compile(linked ${probe_dir}/static-pie SOURCES ${probe_sources}
                    COMPILE_DEFINITIONS -fPIE LINK_OPTIONS ${static_pie_options})
        set(HELLO_CAN_LINK_STATIC_PIE ${linked} CACHE INTERNAL "A static PIE links")
    endif()
endif()
if(HELLO_RUNTIMES STREQUAL "static" AND HELLO_CAN_LINK_STATIC_PIE)
    set(HELLO_LINK static-pie)
    set(link_options ${static_pie_options})
else()
    set(HELLO_LINK pie)
    set(link_options -pie)
endif()

# A PIE fixes up every pointer in its image as it starts (a static PIE
# itself, before main): packed relative relocations (DT_RELR) cost fewer
# instructions each. Linkers that lack them for the target say so and link
# all the same (GNU ld exits 0 even with --fatal-warnings), and a C
# library's start-up may ignore them (musl 1.2.3's static one does, and the
# program dies before main), so the probe runs what it linked, under the
# target's emulator.
#
# lld 14 spells the option --pack-dyn-relocs=relr and rejects
# -z pack-relative-relocs ("unknown -z value"), so the probe fails for every
# lld link. That is the answer it must give: lld links only the musl
# programs, whose static start-up would die on DT_RELR; a later musl that
# applies it would need that spelling here.
#
# The run is made here, not by try_run, which crashes CMake 3.25 where it
# cross-compiles with no emulator (as Debian's cross builds do): a program
# that cannot run there counts as one that failed.
if(NOT DEFINED HELLO_CAN_PACK_RELATIVE_RELOCS)
    # Linked as the program will be, so that it finds what it loads.
    set(runtime_options "")
    if(HELLO_LINK STREQUAL "pie" AND NOT HELLO_RUNTIMES STREQUAL "shared")
        set(runtime_options -static-libstdc++ -static-libgcc)
    endif()
    try_compile(
        linked ${probe_dir}/relr
        SOURCES ${probe_sources}
        COMPILE_DEFINITIONS -fPIE
        LINK_OPTIONS ${link_options} ${runtime_options} -Wl,-z,pack-relative-relocs
        OUTPUT_VARIABLE output
        COPY_FILE ${probe_dir}/probe)
    set(status 1)
    if(linked AND NOT output MATCHES "warning: [^\n]*pack-relative-relocs|unknown -z value")
        execute_process(COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} ${probe_dir}/probe
                        RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
    endif()
    if(status STREQUAL "0")
        set(HELLO_CAN_PACK_RELATIVE_RELOCS ON CACHE INTERNAL "DT_RELR links and runs")
    else()
        set(HELLO_CAN_PACK_RELATIVE_RELOCS OFF CACHE INTERNAL "DT_RELR links and runs")
    endif()
endif()
if(HELLO_CAN_PACK_RELATIVE_RELOCS)
    target_link_options(hello-world PRIVATE -Wl,-z,pack-relative-relocs)
    list(APPEND HELLO_TRAITS dt-relr)
endif()

if(HELLO_LINK STREQUAL "static-pie")
    # Dropping unused sections leaves fewer pointers to fix up.
    target_compile_options(hello-world PRIVATE -fPIE -ffunction-sections -fdata-sections)
    target_link_options(hello-world PRIVATE ${static_pie_options})
else()
    if(HELLO_RUNTIMES STREQUAL "static")
        message(STATUS "hello-world: the C library cannot link a static PIE here; "
                       "linking a PIE on the shared C library, with the C++ runtime linked in")
    endif()
    if(NOT HELLO_RUNTIMES STREQUAL "shared")
        list(APPEND HELLO_TRAITS static-cxx-runtime)
        target_link_options(hello-world PRIVATE -static-libstdc++ -static-libgcc)
    endif()
    check_pie_supported(LANGUAGES CXX)
    set_target_properties(hello-world PROPERTIES POSITION_INDEPENDENT_CODE ON)
    # A sanitizer brings its own allocator, which glibc's tuning does not reach.
    if(NOT HELLO_SANITIZE)
        list(APPEND HELLO_TRAITS glibc-malloc)
    endif()
endif()
list(APPEND HELLO_TRAITS posix elf ${HELLO_LINK})

if(HELLO_C_LIBRARY STREQUAL "musl")
    # musl applies PT_GNU_RELRO in its dynamic loader only: in a static
    # program the program's first constructor does it.
    target_sources(hello-world PRIVATE src/musl-relro.cpp)
    list(APPEND HELLO_TRAITS musl)
endif()

target_link_options(hello-world PRIVATE -Wl,-z,relro,-z,now)
# The kernels of some processors (aarch64, POWER, MIPS) may use pages of up
# to 64 KiB: the RELRO range must end on the largest (the toolchain file's
# HELLO_MAX_PAGE_SIZE), or the page that holds its end stays writable.
# qemu-user can give a static program such pages, so the tests try them
# (Debian 12's qemu 7.2 starts no dynamically linked MIPS program with
# them: a one-line C program dies of SIGBUS).
if(HELLO_MAX_PAGE_SIZE)
    target_link_options(
        hello-world PRIVATE
        -Wl,-z,max-page-size=${HELLO_MAX_PAGE_SIZE},-z,common-page-size=${HELLO_MAX_PAGE_SIZE})
    if(CMAKE_CROSSCOMPILING_EMULATOR MATCHES "qemu-" AND HELLO_LINK STREQUAL "static-pie")
        list(APPEND HELLO_TRAITS large-pages)
    endif()
endif()
