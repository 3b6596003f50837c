# Cross-build for IBM Z (s390x, big-endian) Linux with Debian's cross
# compiler; the tests run the executable under qemu-s390x.
set(HELLO_TRIPLE s390x-linux-gnu)
set(HELLO_QEMU qemu-s390x)
set(CMAKE_SYSTEM_PROCESSOR s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
