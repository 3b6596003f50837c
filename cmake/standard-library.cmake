# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT

# Which C++ standard library the compiler links: HELLO_USES_LIBCXX is true
# for LLVM's libc++, false for libstdc++. The hardening and the start-up
# layout each depend on it.
include(CheckCXXSourceCompiles)
include(CMakePushCheckState)

cmake_push_check_state(RESET)
set(CMAKE_REQUIRED_QUIET ON)
check_cxx_source_compiles(
    "#include <ciso646>\n#ifndef _LIBCPP_VERSION\n#error\n#endif\nint main() {}\n"
    HELLO_USES_LIBCXX)
cmake_pop_check_state()
