# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT

# The static program for x86-64 Linux, on musl and libc++.
set(HELLO_TRIPLE x86_64-linux-musl)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(HELLO_ARCHIVE linux-x86_64)
set(HELLO_DEBIAN_ARCH amd64)
set(HELLO_KERNEL_HEADERS /usr/include/x86_64-linux-gnu)
set(HELLO_OCI_PLATFORM amd64)
set(HELLO_RPM_ARCH x86_64)
set(HELLO_PACMAN_ARCH x86_64)
set(HELLO_TARGET_FLAGS "")
include(${CMAKE_CURRENT_LIST_DIR}/linux-musl.cmake)
