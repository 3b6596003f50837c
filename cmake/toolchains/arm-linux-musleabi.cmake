# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT

# The static program for 32-bit Arm Linux with software floating point
# (Debian's armel: ARMv5TE, Arm instructions), on musl and libc++; runs
# under qemu-arm here, as an ARM926 (qemu's default processor has ldrex,
# and musl would take its ARMv7 path). ARMv5 has no atomic instructions:
# clang turns each C++ atomic into an __atomic_* call, which
# src/arm-atomics.cpp serves through the kernel's helpers
# (HELLO_ARM_KERNEL_ATOMICS).
set(HELLO_TRIPLE arm-linux-musleabi)
set(CMAKE_SYSTEM_PROCESSOR armv5te)
set(HELLO_QEMU qemu-arm -cpu arm926)
set(HELLO_ARCHIVE linux-armel)
set(HELLO_DEBIAN_ARCH armel)
set(HELLO_KERNEL_HEADERS /usr/arm-linux-gnueabi/include)
set(HELLO_OCI_PLATFORM arm/v5)
set(HELLO_TARGET_FLAGS "-march=armv5te -mfloat-abi=soft -marm")
set(HELLO_ARM_KERNEL_ATOMICS ON)
include(${CMAKE_CURRENT_LIST_DIR}/linux-musl.cmake)
