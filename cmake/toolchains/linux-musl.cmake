# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT

# What the musl toolchain files share. Each says what is the target's own:
# HELLO_TRIPLE, clang's target triple; HELLO_TARGET_FLAGS, the processor
# Debian's port of it assumes; HELLO_QEMU, the qemu-user program that runs
# its executables here (none where this machine runs them itself);
# HELLO_ARCHIVE and HELLO_DEBIAN_ARCH (cmake/packaging.cmake);
# HELLO_KERNEL_HEADERS, where Debian's linux-libc-dev for it keeps asm/;
# HELLO_OCI_PLATFORM, its platform in the container image; and
# HELLO_RPM_ARCH and HELLO_PACMAN_ARCH, the architecture of its RPM and of
# its Arch Linux package, where it has one; HELLO_MAX_PAGE_SIZE, the
# largest page its processor's kernels use, where that is more than 4 KiB
# (cmake/linux-link.cmake); and HELLO_LINKER, where lld cannot link for it.
#
# The program is linked statically with musl and libc++, which
# tools/musl-runtime.sh builds from Debian's source packages into
# build/musl-runtime/<triple>: a C library that needs nothing of the
# system it runs on, and starts with no CPU detection and no tunables.
set(CMAKE_SYSTEM_NAME Linux)
set(HELLO_C_LIBRARY musl)
set(HELLO_MUSL_RUNTIME ${CMAKE_CURRENT_LIST_DIR}/../../build/musl-runtime/${HELLO_TRIPLE}
    CACHE PATH "The musl runtime that tools/musl-runtime.sh built for this target")
if(NOT EXISTS ${HELLO_MUSL_RUNTIME}/lib/libc++.a)
    message(FATAL_ERROR "hello-world: no musl runtime in ${HELLO_MUSL_RUNTIME}: "
                        "build it with tools/musl-runtime.sh ${HELLO_TRIPLE}")
endif()

set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_CXX_COMPILER_TARGET ${HELLO_TRIPLE})
set(CMAKE_SYSROOT ${HELLO_MUSL_RUNTIME})
if(HELLO_QEMU)
    # No -L: the program is static, and needs nothing of the target's system.
    set(CMAKE_CROSSCOMPILING_EMULATOR ${HELLO_QEMU})
endif()
# The runtime's own libc++ headers, builtins and start files (its
# resource folder), never the build machine's, nor a cross GCC's (glibc)
# headers (--gcc-toolchain); no exceptions, since the
# runtime has no unwinder (the program catches none, and its streams throw
# none).
set(resource -resource-dir=${HELLO_MUSL_RUNTIME}/resource)
set(CMAKE_CXX_FLAGS_INIT "${HELLO_TARGET_FLAGS} ${resource} --gcc-toolchain=/nonexistent \
-nostdinc++ -isystem ${HELLO_MUSL_RUNTIME}/include/c++/v1 -fno-exceptions")
if(HELLO_LINKER)
    set(linker --ld-path=${HELLO_LINKER})
else()
    set(linker -fuse-ld=lld)
endif()
# The compile flags reach the link too, where -nostdinc++ means nothing.
set(CMAKE_EXE_LINKER_FLAGS_INIT "${resource} --gcc-toolchain=/nonexistent -stdlib=libc++ \
-rtlib=compiler-rt --unwindlib=none ${linker} -Wno-unused-command-line-argument")

set(CMAKE_FIND_ROOT_PATH ${HELLO_MUSL_RUNTIME})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
