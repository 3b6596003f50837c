# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT

# The static program for 64-bit little-endian MIPS Linux (Debian's mips64el:
# MIPS64r2, the n64 ABI), on musl and libc++; runs under qemu-mips64el here.
set(HELLO_TRIPLE mips64el-linux-musl)
set(CMAKE_SYSTEM_PROCESSOR mips64el)
set(HELLO_QEMU qemu-mips64el)
set(HELLO_ARCHIVE linux-mips64el)
set(HELLO_DEBIAN_ARCH mips64el)
set(HELLO_KERNEL_HEADERS /usr/mips64el-linux-gnuabi64/include)
set(HELLO_OCI_PLATFORM mips64le)
set(HELLO_RPM_ARCH mips64el)
set(HELLO_TARGET_FLAGS "-march=mips64r2 -mabi=64")
set(HELLO_MAX_PAGE_SIZE 65536)
include(${CMAKE_CURRENT_LIST_DIR}/linux-musl.cmake)
