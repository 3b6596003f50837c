# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT

# Cross-build for 64-bit RISC-V (riscv64) Linux with Debian's cross compiler; the
# tests run the executable under qemu-riscv64.
set(HELLO_TRIPLE riscv64-linux-gnu)
set(HELLO_QEMU qemu-riscv64)
set(CMAKE_SYSTEM_PROCESSOR riscv64)
# The release archive's suffix. No .deb: riscv64 is a port, not one of
# Debian 12's release architectures.
set(HELLO_ARCHIVE linux-riscv64)
set(HELLO_MULTIARCH riscv64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
