# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT

# Cross-build for WebAssembly (WASI preview 1) with clang, Debian's wasi-libc
# and libc++ for wasm32.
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
# The tests run the module under Node's own WASI (tests/wasi-run.mjs), or
# under the runner this names (CI also runs them under tests/wasi-shim/).
# --no-warnings: Node calls its WASI experimental on every start.
set(HELLO_WASI_RUNNER ${CMAKE_CURRENT_LIST_DIR}/../../tests/wasi-run.mjs
    CACHE FILEPATH "The Node script that runs the module in the tests")
set(CMAKE_CROSSCOMPILING_EMULATOR node --no-warnings ${HELLO_WASI_RUNNER})
