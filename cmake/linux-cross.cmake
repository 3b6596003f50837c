# What the Linux cross toolchain files share. Each sets HELLO_TRIPLE, the
# GNU target triple of Debian's cross compiler, and HELLO_QEMU, the qemu-user
# program that runs the target's executables; HELLO_MULTIARCH, Debian's
# multiarch name for the target, where its static C library is linked in.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${HELLO_TRIPLE}-g++)
# -L: where qemu finds the target's dynamic loader and shared libraries.
set(CMAKE_CROSSCOMPILING_EMULATOR ${HELLO_QEMU} -L /usr/${HELLO_TRIPLE})

# Link the C library of Debian's multiarch libc6-dev:<arch> where it is
# installed, not the cross compiler's own: it is the native glibc's version,
# whose exact source the release ships beside the static programs (the
# cross packages' older version is no longer served). The release reads
# the link map to prove which one was linked.
if(HELLO_MULTIARCH AND EXISTS /usr/lib/${HELLO_MULTIARCH}/libc.a)
    set(CMAKE_EXE_LINKER_FLAGS_INIT "-B/usr/lib/${HELLO_MULTIARCH}/ -L/usr/lib/${HELLO_MULTIARCH}")
endif()
