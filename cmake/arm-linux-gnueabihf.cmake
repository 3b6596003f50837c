# Cross-build for 32-bit Arm (armhf) Linux with Debian's cross compiler; the
# tests run the executable under qemu-arm.
set(HELLO_TRIPLE arm-linux-gnueabihf)
set(HELLO_QEMU qemu-arm)
set(CMAKE_SYSTEM_PROCESSOR arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
