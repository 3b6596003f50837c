# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT

# The static program for 32-bit Arm Linux with hardware floating point
# (Debian's armhf: ARMv7-A, VFPv3-D16, Thumb-2), on musl and libc++; runs
# under qemu-arm here.
set(HELLO_TRIPLE armv7-linux-musleabihf)
set(CMAKE_SYSTEM_PROCESSOR armv7)
set(HELLO_QEMU qemu-arm)
set(HELLO_ARCHIVE linux-armhf)
set(HELLO_DEBIAN_ARCH armhf)
set(HELLO_KERNEL_HEADERS /usr/arm-linux-gnueabihf/include)
set(HELLO_OCI_PLATFORM arm/v7)
set(HELLO_RPM_ARCH armv7hl)
set(HELLO_TARGET_FLAGS "-mfloat-abi=hard -mfpu=vfpv3-d16 -mthumb")
include(${CMAKE_CURRENT_LIST_DIR}/linux-musl.cmake)
