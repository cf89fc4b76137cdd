# Compiler and linker settings shared by every target of the project.

# Warnings, all of them errors, for the project's own code.
add_library(sentinel_warnings INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(sentinel_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Werror
    -Wconversion -Wsign-conversion -Wshadow -Wcast-align -Wnull-dereference
    -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough -Wundef
    $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor -Woverloaded-virtual -Wold-style-cast>)
endif()

# Release builds carry the hardening of Debian's own packages: fortified libc calls, stack
# protector, read-only relocations bound at start-up, and position-independent executables.
add_library(sentinel_hardening INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT WIN32)
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  target_compile_options(sentinel_hardening INTERFACE
    $<$<CONFIG:Release>:-D_FORTIFY_SOURCE=2 -fstack-protector-strong -Wformat -Werror=format-security>)
  target_link_options(sentinel_hardening INTERFACE
    $<$<CONFIG:Release>:LINKER:-z,relro LINKER:-z,now>)
endif()

# Sanitizer builds instrument everything, GoogleTest included.
set(SENTINEL_SANITIZERS "" CACHE STRING "Sanitizers to build with, as for -fsanitize= (empty: none)")
if(SENTINEL_SANITIZERS)
  add_compile_options(-fsanitize=${SENTINEL_SANITIZERS} -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${SENTINEL_SANITIZERS})
endif()
