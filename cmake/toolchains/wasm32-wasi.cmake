# Cross-build for WebAssembly (WASI preview 1) with clang, Debian's wasi-libc
# and libc++ for wasm32; the tests run the module under Node's WASI.
set(CMAKE_SYSTEM_NAME WASI)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(HELLO_C_LIBRARY wasi-libc)
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/..)
# The release archive's suffix; no Debian package.
set(HELLO_ARCHIVE wasi)

set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
# Debian's libc++ for WASI is built without exceptions; the program throws
# none. clang ignores some flags for wasm with only a warning, so a probe
# must fail on it.
set(CMAKE_CXX_FLAGS_INIT "-fno-exceptions -Werror=unused-command-line-argument")
# --no-warnings: Node calls its WASI experimental on every start.
set(CMAKE_CROSSCOMPILING_EMULATOR node --no-warnings
    ${CMAKE_CURRENT_LIST_DIR}/../../tests/wasi-run.mjs)
