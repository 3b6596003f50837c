# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT

# The sanitizers named in HELLO_SANITIZE, as -fsanitize= takes them
# (address,undefined), on the hello-world target. Any finding stops the
# program. They need the shared runtimes (HELLO_RUNTIMES=shared).
set(HELLO_SANITIZE "" CACHE STRING "Sanitizers to build with (address,undefined); empty for none")

if(HELLO_SANITIZE)
    target_compile_options(hello-world PRIVATE -fsanitize=${HELLO_SANITIZE}
                                               -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(hello-world PRIVATE -fsanitize=${HELLO_SANITIZE})
endif()
