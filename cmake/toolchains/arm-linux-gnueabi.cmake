# Cross-build for 32-bit Arm, soft float (armel) Linux with Debian's cross compiler; the
# tests run the executable under qemu-arm.
set(HELLO_TRIPLE arm-linux-gnueabi)
set(HELLO_QEMU qemu-arm)
set(CMAKE_SYSTEM_PROCESSOR arm)
# The release ships this program, not a static one on musl
# (tools/musl-runtime.sh): compiler-rt 14's builtins for Arm take ARMv6
# instructions (ldrex, dmb in its __sync_* assembly), and Debian's armel is
# ARMv5TE, so they do not build for it.
set(HELLO_DEBIAN_ARCH armel)
set(HELLO_ARCHIVE linux-armel)
set(HELLO_MULTIARCH arm-linux-gnueabi)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
