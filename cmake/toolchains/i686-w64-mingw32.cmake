# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT

# Cross-build for 32-bit Windows with MinGW-w64; the tests run the
# executable under Wine.
set(HELLO_TRIPLE i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(HELLO_ARCHIVE windows-x86)
set(HELLO_WINE wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-cross.cmake)
