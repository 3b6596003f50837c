# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT

# The static program for 64-bit little-endian POWER Linux (Debian's ppc64el:
# POWER8), on musl and libc++; runs under qemu-ppc64le here.
set(HELLO_TRIPLE powerpc64le-linux-musl)
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(HELLO_QEMU qemu-ppc64le)
set(HELLO_ARCHIVE linux-ppc64el)
set(HELLO_DEBIAN_ARCH ppc64el)
set(HELLO_KERNEL_HEADERS /usr/powerpc64le-linux-gnu/include)
set(HELLO_OCI_PLATFORM ppc64le)
set(HELLO_RPM_ARCH ppc64le)
set(HELLO_TARGET_FLAGS "-mcpu=power8")
set(HELLO_MAX_PAGE_SIZE 65536)
include(${CMAKE_CURRENT_LIST_DIR}/linux-musl.cmake)
