# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT

# Cross-build for 32-bit x86 (i686) Linux with Debian's cross compiler; the
# tests run the executable under qemu-i386.
set(HELLO_TRIPLE i686-linux-gnu)
set(HELLO_QEMU qemu-i386)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(HELLO_MULTIARCH i386-linux-gnu)
# Debian's name for the architecture, and the release archive's suffix.
set(HELLO_DEBIAN_ARCH i386)
set(HELLO_ARCHIVE linux-i686)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
