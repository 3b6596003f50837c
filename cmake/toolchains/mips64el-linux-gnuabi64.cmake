# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT

# Cross-build for 64-bit little-endian MIPS (mips64el) Linux with Debian's cross compiler; the
# tests run the executable under qemu-mips64el.
set(HELLO_TRIPLE mips64el-linux-gnuabi64)
set(HELLO_QEMU qemu-mips64el)
set(CMAKE_SYSTEM_PROCESSOR mips64)
set(HELLO_ARCHIVE linux-mips64el)
set(HELLO_MULTIARCH mips64el-linux-gnuabi64)
set(HELLO_MAX_PAGE_SIZE 65536)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
