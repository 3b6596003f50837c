# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT

# Cross-build for 32-bit Arm (armhf) Linux with Debian's cross compiler; the
# tests run the executable under qemu-arm.
set(HELLO_TRIPLE arm-linux-gnueabihf)
set(HELLO_QEMU qemu-arm)
set(CMAKE_SYSTEM_PROCESSOR arm)
# Debian's name for the architecture, and the release archive's suffix.
set(HELLO_DEBIAN_ARCH armhf)
set(HELLO_ARCHIVE linux-armhf)
set(HELLO_MULTIARCH arm-linux-gnueabihf)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
