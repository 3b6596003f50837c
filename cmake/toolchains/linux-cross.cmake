# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT

# What the Linux cross toolchain files share: their programs use glibc
# (HELLO_C_LIBRARY). Each says what is the target's own, and the rest is
# derived from it: HELLO_TRIPLE, the GNU
# target triple of Debian's cross compiler; HELLO_QEMU, the qemu-user
# program that runs the target's executables; HELLO_DEBIAN_ARCH and
# HELLO_ARCHIVE, the .deb's architecture and the archive's suffix (see
# cmake/packaging.cmake); HELLO_MULTIARCH, Debian's multiarch name for
# it, where the multiarch C library is found when it is installed; and
# HELLO_MAX_PAGE_SIZE, the largest page its processor's kernels use, where
# that is more than 4 KiB (cmake/linux-link.cmake).
set(CMAKE_SYSTEM_NAME Linux)
set(HELLO_C_LIBRARY glibc)
set(CMAKE_CXX_COMPILER ${HELLO_TRIPLE}-g++)
# -L: where qemu finds the target's dynamic loader and shared libraries.
# Where Debian's multiarch libc6:<arch> is installed, the loader looks in
# its folders first, so it must be that package's loader too (the cross
# compiler's is of another version, and the pair crashed): then the root.
if(HELLO_MULTIARCH AND EXISTS /lib/${HELLO_MULTIARCH}/libc.so.6)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${HELLO_QEMU} -L /)
else()
    set(CMAKE_CROSSCOMPILING_EMULATOR ${HELLO_QEMU} -L /usr/${HELLO_TRIPLE})
endif()

# Link the C library of Debian's multiarch libc6-dev:<arch> where it is
# installed, not the cross compiler's own: it is the native glibc's version,
# with its updates (the cross packages' is older).
if(HELLO_MULTIARCH AND EXISTS /usr/lib/${HELLO_MULTIARCH}/libc.a)
    set(CMAKE_EXE_LINKER_FLAGS_INIT "-B/usr/lib/${HELLO_MULTIARCH}/ -L/usr/lib/${HELLO_MULTIARCH}")
endif()
