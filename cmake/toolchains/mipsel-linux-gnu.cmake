# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT

# Cross-build for 32-bit little-endian MIPS (mipsel) Linux with Debian's cross compiler; the
# tests run the executable under qemu-mipsel.
set(HELLO_TRIPLE mipsel-linux-gnu)
set(HELLO_QEMU qemu-mipsel)
set(CMAKE_SYSTEM_PROCESSOR mipsel)
set(HELLO_ARCHIVE linux-mipsel)
set(HELLO_MULTIARCH mipsel-linux-gnu)
set(HELLO_MAX_PAGE_SIZE 65536)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
