# Cross-compiling for Linux on aarch64 with Debian's aarch64-linux-gnu cross compiler. The
# programs it builds run here under qemu-user, which finds the target's C and C++ libraries in
# /usr/aarch64-linux-gnu.
set(SENTINEL_CROSS_TRIPLE aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu)
