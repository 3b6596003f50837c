# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT

# How the WebAssembly module is linked: one static module, which a Release
# build strips at link, since the host's strip cannot read it.
target_link_options(hello-world PRIVATE $<$<CONFIG:Release,MinSizeRel>:-Wl,--strip-all>)
set(CMAKE_STRIP "")
list(APPEND HELLO_TRAITS wasi wasm)
