# Cross-compiling for 32-bit Linux on x86 (i686) with Debian's i686-linux-gnu cross compiler. The
# programs it builds run here without an emulator, as an x86-64 kernel runs 32-bit programs: they
# name the target's dynamic loader and libraries in /usr/i686-linux-gnu (qemu-i386 7.2, Debian
# 12's, hangs as a program starts a thread).
set(SENTINEL_CROSS_TRIPLE i686-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)

set(CMAKE_EXE_LINKER_FLAGS_INIT
  "-Wl,--dynamic-linker=/usr/i686-linux-gnu/lib/ld-linux.so.2 -Wl,-rpath,/usr/i686-linux-gnu/lib")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-Wl,-rpath,/usr/i686-linux-gnu/lib")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-Wl,-rpath,/usr/i686-linux-gnu/lib")
