# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT

# What the Windows toolchain files share: their programs use the system's
# msvcrt.dll (HELLO_C_LIBRARY). Each sets HELLO_TRIPLE, the target
# triple of Debian's MinGW-w64 cross compiler, CMAKE_SYSTEM_PROCESSOR,
# HELLO_ARCHIVE, the release archive's suffix, and HELLO_WINE, the Wine
# launcher that runs the program in its own process, so that its status and
# a signal that ends it are the program's; Windows has no Debian package.
set(CMAKE_SYSTEM_NAME Windows)
set(HELLO_C_LIBRARY msvcrt)

# The win32 thread model by name: ${HELLO_TRIPLE}-g++ is a Debian
# alternative, and its posix model links winpthreads, whose imports need
# Windows Vista.
set(CMAKE_CXX_COMPILER ${HELLO_TRIPLE}-g++-win32)
set(CMAKE_RC_COMPILER ${HELLO_TRIPLE}-windres)
set(CMAKE_CROSSCOMPILING_EMULATOR ${HELLO_WINE})

set(CMAKE_FIND_ROOT_PATH /usr/${HELLO_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
