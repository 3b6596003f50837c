# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT

# The static program for 64-bit Arm Linux, on musl and libc++; runs under
# qemu-aarch64 here.
set(HELLO_TRIPLE aarch64-linux-musl)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(HELLO_QEMU qemu-aarch64)
set(HELLO_ARCHIVE linux-aarch64)
set(HELLO_DEBIAN_ARCH arm64)
set(HELLO_KERNEL_HEADERS /usr/aarch64-linux-gnu/include)
set(HELLO_OCI_PLATFORM arm64/v8)
set(HELLO_RPM_ARCH aarch64)
set(HELLO_PACMAN_ARCH aarch64)
set(HELLO_TARGET_FLAGS "")
set(HELLO_MAX_PAGE_SIZE 65536)
include(${CMAKE_CURRENT_LIST_DIR}/linux-musl.cmake)
