# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT

# The static program for 32-bit x86 (i686) Linux, on musl and libc++.
set(HELLO_TRIPLE i686-linux-musl)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(HELLO_ARCHIVE linux-i686)
set(HELLO_DEBIAN_ARCH i386)
set(HELLO_KERNEL_HEADERS /usr/i686-linux-gnu/include)
set(HELLO_OCI_PLATFORM 386)
set(HELLO_RPM_ARCH i686)
set(HELLO_TARGET_FLAGS "")
include(${CMAKE_CURRENT_LIST_DIR}/linux-musl.cmake)
