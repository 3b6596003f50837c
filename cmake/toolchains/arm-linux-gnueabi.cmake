# Cross-build for 32-bit Arm, soft float (armel) Linux with Debian's cross compiler; the
# tests run the executable under qemu-arm.
set(HELLO_TRIPLE arm-linux-gnueabi)
set(HELLO_QEMU qemu-arm)
set(CMAKE_SYSTEM_PROCESSOR arm)
# The release archive's suffix. No .deb (HELLO_DEBIAN_ARCH armel): its
# program loads the shared C library, and dpkg-shlibdeps needs libc6:armel
# beside the native libc6 of the same version, which the archive does not
# have for armel (2.36-9+deb12u14 against amd64's deb12u15).
# The release ships this program, not a static one on musl
# (tools/musl-runtime.sh): compiler-rt 14's builtins for Arm take ARMv6
# instructions (ldrex, dmb in its __sync_* assembly), and Debian's armel is
# ARMv5TE, so they do not build for it.
set(HELLO_ARCHIVE linux-armel)
set(HELLO_MULTIARCH arm-linux-gnueabi)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
