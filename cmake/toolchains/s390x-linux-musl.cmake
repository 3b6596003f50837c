# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT

# The static program for IBM Z Linux (Debian's s390x: z196, big-endian), on
# musl and libc++; runs under qemu-s390x here.
set(HELLO_TRIPLE s390x-linux-musl)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(HELLO_QEMU qemu-s390x)
set(HELLO_ARCHIVE linux-s390x)
set(HELLO_DEBIAN_ARCH s390x)
set(HELLO_KERNEL_HEADERS /usr/s390x-linux-gnu/include)
set(HELLO_OCI_PLATFORM s390x)
set(HELLO_RPM_ARCH s390x)
set(HELLO_TARGET_FLAGS "-march=z196")
# lld 14 cannot link for s390x: GNU ld from Debian's cross binutils does.
set(HELLO_LINKER /usr/bin/s390x-linux-gnu-ld.bfd)
# For the checks of the executable: llvm-objdump 14 names no s390x call's
# target, GNU objdump does.
set(CMAKE_OBJDUMP /usr/bin/s390x-linux-gnu-objdump CACHE FILEPATH "objdump for the target")
include(${CMAKE_CURRENT_LIST_DIR}/linux-musl.cmake)
