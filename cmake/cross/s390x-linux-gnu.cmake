# Cross-compiling for Linux on s390x with Debian's s390x-linux-gnu cross compiler. The
# programs it builds run here under qemu-user, which finds the target's C and C++ libraries in
# /usr/s390x-linux-gnu.
set(SENTINEL_CROSS_TRIPLE s390x-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-s390x -L /usr/s390x-linux-gnu)
