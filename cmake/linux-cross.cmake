# What the Linux cross toolchain files share. Each sets HELLO_TRIPLE, the
# GNU target triple of Debian's cross compiler, and HELLO_QEMU, the qemu-user
# program that runs the target's executables.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${HELLO_TRIPLE}-g++)
# -L: where qemu finds the target's dynamic loader and shared libraries.
set(CMAKE_CROSSCOMPILING_EMULATOR ${HELLO_QEMU} -L /usr/${HELLO_TRIPLE})
