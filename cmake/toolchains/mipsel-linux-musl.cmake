# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT

# The static program for 32-bit little-endian MIPS Linux (Debian's mipsel:
# MIPS32r2), on musl and libc++; runs under qemu-mipsel here.
set(HELLO_TRIPLE mipsel-linux-musl)
set(CMAKE_SYSTEM_PROCESSOR mipsel)
set(HELLO_QEMU qemu-mipsel)
set(HELLO_ARCHIVE linux-mipsel)
set(HELLO_DEBIAN_ARCH mipsel)
set(HELLO_KERNEL_HEADERS /usr/mipsel-linux-gnu/include)
set(HELLO_OCI_PLATFORM mipsle)
set(HELLO_RPM_ARCH mipsel)
set(HELLO_TARGET_FLAGS "-march=mips32r2")
set(HELLO_MAX_PAGE_SIZE 65536)
include(${CMAKE_CURRENT_LIST_DIR}/linux-musl.cmake)
