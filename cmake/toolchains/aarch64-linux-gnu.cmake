# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT

# Cross-build for 64-bit Arm (aarch64) Linux with Debian's cross compiler;
# the tests run the executable under qemu-aarch64.
set(HELLO_TRIPLE aarch64-linux-gnu)
set(HELLO_QEMU qemu-aarch64)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(HELLO_MULTIARCH aarch64-linux-gnu)
# Debian's name for the architecture, and the release archive's suffix.
set(HELLO_DEBIAN_ARCH arm64)
set(HELLO_ARCHIVE linux-aarch64)
set(HELLO_MAX_PAGE_SIZE 65536)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
