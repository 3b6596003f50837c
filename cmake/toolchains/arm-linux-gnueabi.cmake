# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT

# Cross-build for 32-bit Arm, soft float (armel) Linux with Debian's cross compiler; the
# tests run the executable under qemu-arm.
set(HELLO_TRIPLE arm-linux-gnueabi)
set(HELLO_QEMU qemu-arm)
set(CMAKE_SYSTEM_PROCESSOR arm)
# The release ships the static one on musl (arm-linux-musleabi.cmake).
set(HELLO_DEBIAN_ARCH armel)
set(HELLO_ARCHIVE linux-armel)
set(HELLO_MULTIARCH arm-linux-gnueabi)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
