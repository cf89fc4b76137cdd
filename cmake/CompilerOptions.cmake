# Compiler and linker settings shared by every target of the project.

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  # Warnings, all of them errors, for the project's own code.
  set(sentinel_warnings
    -Wall -Wextra -Wpedantic -Werror
    -Wconversion -Wsign-conversion -Wshadow -Wcast-align -Wnull-dereference
    -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough -Wundef
    $<$<COMPILE_LANGUAGE:CXX>:-Woverloaded-virtual -Wold-style-cast>)
  # GCC counts a protected destructor of a class with friends as accessible, and the base of
  # every error kind has one friend, the kind, which alone may construct it: GCC would report
  # every kind. Clang's warning looks at the destructor's access alone.
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    list(APPEND sentinel_warnings $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor>)
  endif()

  # Release builds carry the hardening of Debian's own packages: fortified libc calls, stack
  # protector, read-only relocations bound at start-up, and position-independent executables.
  if(NOT WIN32)
    include(CheckPIESupported)
    check_pie_supported()
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    set(sentinel_hardening_compile
      $<$<CONFIG:Release>:-D_FORTIFY_SOURCE=2 -fstack-protector-strong -Wformat
                          -Werror=format-security>)
    set(sentinel_hardening_link $<$<CONFIG:Release>:LINKER:-z,relro LINKER:-z,now>)
  endif()
endif()

# sentinel_build_flags(TARGET): the project's warnings and hardening, for one of its own targets.
# They stay private to the target, so nothing of them reaches the installed package.
function(sentinel_build_flags target)
  target_compile_options(${target} PRIVATE ${sentinel_warnings} ${sentinel_hardening_compile})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_link_options(${target} PRIVATE ${sentinel_hardening_link})
  endif()
endfunction()

# Sanitizer builds instrument everything, GoogleTest included.
set(SENTINEL_SANITIZERS "" CACHE STRING "Sanitizers to build with, as for -fsanitize= (empty: none)")
if(SENTINEL_SANITIZERS)
  add_compile_options(-fsanitize=${SENTINEL_SANITIZERS} -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${SENTINEL_SANITIZERS})
endif()
