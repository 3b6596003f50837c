# Cross-build for 64-bit little-endian MIPS (mips64el) Linux with Debian's cross compiler; the
# tests run the executable under qemu-mips64el.
set(HELLO_TRIPLE mips64el-linux-gnuabi64)
set(HELLO_QEMU qemu-mips64el)
set(CMAKE_SYSTEM_PROCESSOR mips64)
# The release archive's suffix. No .deb (HELLO_DEBIAN_ARCH mips64el): its
# program loads the shared C library, and dpkg-shlibdeps needs libc6:mips64el
# beside the native libc6 of the same version, which the archive does not
# have for mips64el (2.36-9+deb12u14 against amd64's deb12u15).
set(HELLO_ARCHIVE linux-mips64el)
set(HELLO_MULTIARCH mips64el-linux-gnuabi64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
