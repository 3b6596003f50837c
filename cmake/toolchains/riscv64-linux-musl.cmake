# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT

# The static program for 64-bit RISC-V Linux (RV64GC), on musl and libc++;
# runs under qemu-riscv64 here.
set(HELLO_TRIPLE riscv64-linux-musl)
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(HELLO_QEMU qemu-riscv64)
set(HELLO_ARCHIVE linux-riscv64)
set(HELLO_KERNEL_HEADERS /usr/riscv64-linux-gnu/include)
set(HELLO_OCI_PLATFORM riscv64)
set(HELLO_RPM_ARCH riscv64)
set(HELLO_TARGET_FLAGS "-march=rv64gc -mabi=lp64d")
# For the checks of the executable: llvm-objdump 14 names no RISC-V call's
# target (an auipc and jalr pair), GNU objdump does.
set(CMAKE_OBJDUMP /usr/bin/riscv64-linux-gnu-objdump CACHE FILEPATH "objdump for the target")
include(${CMAKE_CURRENT_LIST_DIR}/linux-musl.cmake)
