# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT

# Cross-build for IBM Z (s390x, big-endian) Linux with Debian's cross
# compiler; the tests run the executable under qemu-s390x.
set(HELLO_TRIPLE s390x-linux-gnu)
set(HELLO_QEMU qemu-s390x)
set(CMAKE_SYSTEM_PROCESSOR s390x)
# The release ships the static one on musl (s390x-linux-musl.cmake).
set(HELLO_DEBIAN_ARCH s390x)
set(HELLO_ARCHIVE linux-s390x)
set(HELLO_MULTIARCH s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
