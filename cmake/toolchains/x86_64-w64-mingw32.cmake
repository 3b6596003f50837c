# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT

# Cross-build for 64-bit Windows with MinGW-w64; the tests run the
# executable under Wine (wine64).
set(HELLO_TRIPLE x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(HELLO_ARCHIVE windows-x64)
# Not wine: in a 64-bit prefix it starts wine64 as a child and exits with
# its own status, 0 even when the program was killed.
# Debian keeps wine64 off PATH.
set(HELLO_WINE /usr/lib/wine/wine64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-cross.cmake)
