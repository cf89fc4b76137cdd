# Cross-compiling for 64-bit Windows on x86-64 with Debian's mingw-w64 compiler. The programs it
# builds run here under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The compilers of the POSIX thread model: GoogleTest needs std::mutex, which the win32 thread
# model's C++ library does not have.
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# Packages, libraries and headers are looked for in mingw-w64's own tree, and in the prefixes
# that the build names (CMAKE_PREFIX_PATH: an install of this library for Windows, say), which
# are roots of their own: a path under a root is searched only below it.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every executable stands alone: the C++ and GCC run-time libraries are linked in, no DLL beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# Built programs (tests included) run under wine, in a throwaway prefix inside the build tree and
# without wine's debug output.
set(WINE_ENVIRONMENT WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix WINEDEBUG=-all)
set(CMAKE_CROSSCOMPILING_EMULATOR env ${WINE_ENVIRONMENT} wine)
