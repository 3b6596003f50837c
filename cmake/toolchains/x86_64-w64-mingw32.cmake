# Cross-build for 64-bit Windows with MinGW-w64; the tests run the
# executable under Wine (wine64).
set(HELLO_TRIPLE x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(HELLO_ARCHIVE windows-x64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-cross.cmake)
