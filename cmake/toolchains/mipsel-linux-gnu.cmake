# Cross-build for 32-bit little-endian MIPS (mipsel) Linux with Debian's cross compiler; the
# tests run the executable under qemu-mipsel.
set(HELLO_TRIPLE mipsel-linux-gnu)
set(HELLO_QEMU qemu-mipsel)
set(CMAKE_SYSTEM_PROCESSOR mipsel)
# The release archive's suffix. No .deb (HELLO_DEBIAN_ARCH mipsel): its
# program loads the shared C library, and dpkg-shlibdeps needs libc6:mipsel
# beside the native libc6 of the same version, which the archive does not
# have for mipsel (2.36-9+deb12u14 against amd64's deb12u15).
set(HELLO_ARCHIVE linux-mipsel)
set(HELLO_MULTIARCH mipsel-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
