# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT

# Cross-build for 64-bit little-endian POWER (ppc64el) Linux with Debian's cross compiler; the
# tests run the executable under qemu-ppc64le.
set(HELLO_TRIPLE powerpc64le-linux-gnu)
set(HELLO_QEMU qemu-ppc64le)
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
# Debian's name for the architecture, and the release archive's suffix.
set(HELLO_DEBIAN_ARCH ppc64el)
set(HELLO_ARCHIVE linux-ppc64el)
set(HELLO_MULTIARCH powerpc64le-linux-gnu)
set(HELLO_MAX_PAGE_SIZE 65536)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
