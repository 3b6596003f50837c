# How the Linux executable is linked. Starting is all the program does, and
# loading a shared C++ runtime multiplies what that costs, so it links as a
# static PIE where the C library can make one; elsewhere (no rcrt1.o, as in
# Debian's armhf and s390x C libraries) as an ordinary PIE.
#
# Sets HELLO_LINK to static-pie or pie, for the tests to follow.
include(CheckCXXSourceCompiles)
include(CheckPIESupported)
include(CMakePushCheckState)

set(probe_source "#include <iostream>\nint main() { std::cout << 1 << std::endl; }\n")

if(HELLO_STATIC)
    # Plain -static-pie only: CMake's own PIE handling would add -pie and
    # quietly turn the link dynamic again.
    set(static_pie_options -static-pie -Wl,--gc-sections)
    cmake_push_check_state(RESET)
    set(CMAKE_REQUIRED_FLAGS -fPIE)
    set(CMAKE_REQUIRED_LINK_OPTIONS ${static_pie_options})
    set(CMAKE_REQUIRED_QUIET ON)
    check_cxx_source_compiles("${probe_source}" HELLO_CAN_LINK_STATIC_PIE)
    if(HELLO_CAN_LINK_STATIC_PIE)
        # A static PIE fixes up every pointer in its image before main:
        # packed relative relocations (DT_RELR) cost fewer instructions each.
        # Linkers that lack them for the target say so and link all the same
        # (GNU ld exits 0 even with --fatal-warnings), so the probe reads
        # what the linker prints.
        list(APPEND CMAKE_REQUIRED_LINK_OPTIONS -Wl,-z,pack-relative-relocs)
        check_cxx_source_compiles("${probe_source}" HELLO_CAN_PACK_RELATIVE_RELOCS
            FAIL_REGEX "warning: .*pack-relative-relocs"
            FAIL_REGEX "unknown -z value")
    endif()
    cmake_pop_check_state()
endif()

if(HELLO_STATIC AND HELLO_CAN_LINK_STATIC_PIE)
    set(HELLO_LINK static-pie)
    # Dropping unused sections leaves fewer pointers to fix up.
    target_compile_options(hello PRIVATE -fPIE -ffunction-sections -fdata-sections)
    target_link_options(hello PRIVATE ${static_pie_options})
    if(HELLO_CAN_PACK_RELATIVE_RELOCS)
        target_link_options(hello PRIVATE -Wl,-z,pack-relative-relocs)
    endif()
else()
    set(HELLO_LINK pie)
    if(HELLO_STATIC)
        message(STATUS "hello: the C library cannot link a static PIE here; "
                       "linking an ordinary PIE")
    endif()
    check_pie_supported(LANGUAGES CXX)
    set_target_properties(hello PROPERTIES POSITION_INDEPENDENT_CODE ON)
endif()

target_link_options(hello PRIVATE -Wl,-z,relro,-z,now)
