# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT

# Hardening of the program's own code, for every build unless
# HELLO_HARDENING is OFF: what the usual compiler hardening guides ask of
# GCC and Clang, each flag kept only where a probe shows that the compiler
# (and for -Wl, the linker) takes it without a word. The flags reach the
# hello-world target alone.
include(CheckCXXSourceCompiles)
include(CheckLinkerFlag)
include(CMakePushCheckState)

# Not for WebAssembly: wasi-libc has no stack protector and no fortify,
# and a module cannot reach memory outside its own.
if(NOT HELLO_HARDENING OR CMAKE_SYSTEM_NAME STREQUAL "WASI")
    return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
    return()
endif()

set(compile_flags
    -fstack-clash-protection
    -Wformat=2
    -Wimplicit-fallthrough
    -Werror=format-security
    # Keep code that checks for null, overflow or a type-punned pointer
    # from being optimised away on the strength of undefined behaviour.
    -fno-delete-null-pointer-checks
    -fno-strict-overflow
    -fno-strict-aliasing
    # Locals start zeroed (clang 14 refuses =zero without a long flag).
    -ftrivial-auto-var-init=zero
    # Only with newer compilers than Debian 12's.
    -fstrict-flex-arrays=3)
set(link_flags "")

if(MINGW)
    # No canary and no fortify: both need libssp, whose guard set-up imports
    # ADVAPI32 and made hello-world.exe start 1.8 times as slowly under Wine.
    # On 32-bit Windows no handler is registered through structured exception
    # handling (C++ exceptions unwind with DWARF), so the image says it has
    # none; on x86-64 the compiler unwinds through SEH tables, and the image
    # may be loaded anywhere in the 64-bit address space.
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
        list(APPEND link_flags -Wl,--no-seh)
    else()
        list(APPEND link_flags -Wl,--high-entropy-va)
    endif()
else()
    list(APPEND compile_flags -fstack-protector-strong)
    # The stack stays non-executable even if an assembly file without a
    # .note.GNU-stack ever joins the link.
    list(APPEND link_flags -Wl,-z,noexecstack)
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|i.86)$")
        # Landing pads and shadow-stack-ready returns in our code. The linked
        # program carries no IBT or SHSTK note all the same: Debian 12's crt
        # files and libc.a lack it, and the linker keeps a note only when
        # every object has it.
        list(APPEND compile_flags -fcf-protection=full)
        list(APPEND HELLO_TRAITS x86)
    elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
        # Pointer authentication and BTI landing pads. Never -z force-bti:
        # the C library's objects have no BTI pads, and the static program
        # dies of SIGILL.
        list(APPEND compile_flags -mbranch-protection=standard)
        list(APPEND HELLO_TRAITS aarch64)
    endif()
endif()

cmake_push_check_state(RESET)
set(CMAKE_REQUIRED_QUIET ON)
# Each flag is tried on top of those taken before it: -Werror=format-security
# means nothing without -Wformat. The probe has a frame to protect: clang 14
# for aarch64 ignores -fstack-clash-protection with a warning, but only
# where a function has a stack frame.
set(frame_source
    "int main(int argc, char **) { volatile char b[65536]; b[argc] = 1; return b[0]; }")
foreach(flag IN LISTS compile_flags)
    string(MAKE_C_IDENTIFIER "HELLO_CXX_HAS${flag}" accepted)
    set(CMAKE_REQUIRED_DEFINITIONS ${flag})
    check_cxx_source_compiles(
        "${frame_source}" ${accepted} FAIL_REGEX "unused during compilation" FAIL_REGEX
        "unrecognized" FAIL_REGEX "unknown" FAIL_REGEX "not supported" FAIL_REGEX "ignoring")
    unset(CMAKE_REQUIRED_DEFINITIONS)
    if(${accepted})
        target_compile_options(hello-world PRIVATE ${flag})
        string(APPEND CMAKE_REQUIRED_FLAGS " ${flag}")
    endif()
endforeach()
foreach(flag IN LISTS link_flags)
    string(MAKE_C_IDENTIFIER "HELLO_LINKER_HAS${flag}" accepted)
    check_linker_flag(CXX ${flag} ${accepted})
    if(${accepted})
        target_link_options(hello-world PRIVATE ${flag})
    endif()
endforeach()
cmake_pop_check_state()
list(APPEND HELLO_TRAITS hardened)

# The standard library's own checks of indices and preconditions. libc++ 14
# turns them on with _LIBCPP_DEBUG=0; its _LIBCPP_ENABLE_ASSERTIONS does
# nothing yet.
if(HELLO_USES_LIBCXX)
    target_compile_definitions(hello-world PRIVATE _LIBCPP_DEBUG=0)
else()
    target_compile_definitions(hello-world PRIVATE _GLIBCXX_ASSERTIONS)
endif()

# Fortify needs the optimiser (glibc warns without it), and the C library's
# checked functions: not for MinGW, as above, nor for musl, which has none.
# -U first: a compiler may predefine a lower level. Both are options, so
# that they stay in this order.
if(NOT MINGW AND NOT HELLO_C_LIBRARY STREQUAL "musl")
    target_compile_options(
        hello-world PRIVATE "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=3>")
    # glibc's headers check the printf family only with GCC: clang lacks
    # __builtin_va_arg_pack, and the program calls nothing else they check.
    if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        list(APPEND HELLO_TRAITS fortify)
    endif()
endif()
