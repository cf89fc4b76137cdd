# Compiler and linker settings shared by every target of the project.

include(${CMAKE_CURRENT_LIST_DIR}/Warnings.cmake)

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  # Warnings for the project's own code; errors only where SENTINEL_WARNINGS_AS_ERRORS asks.
  set(sentinel_warnings ${SENTINEL_WARNINGS} "$<$<COMPILE_LANGUAGE:CXX>:${SENTINEL_CXX_WARNINGS}>")
  if(SENTINEL_WARNINGS_AS_ERRORS)
    list(APPEND sentinel_warnings -Werror)
  endif()

  # Release builds carry the hardening of Debian's own packages: fortified libc calls, stack
  # protector, read-only relocations bound at start-up, and position-independent executables.
  # Flags that already choose a _FORTIFY_SOURCE are a distribution's own hardening, and then the
  # compile flags are left to them.
  if(NOT WIN32)
    include(CheckPIESupported)
    check_pie_supported()
    if(NOT DEFINED CMAKE_POSITION_INDEPENDENT_CODE)
      set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    endif()
    if(NOT "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_RELEASE}" MATCHES "_FORTIFY_SOURCE")
      set(sentinel_hardening_compile
        $<$<CONFIG:Release>:-D_FORTIFY_SOURCE=2 -fstack-protector-strong -Wformat
                            -Werror=format-security>)
    endif()
    set(sentinel_hardening_link $<$<CONFIG:Release>:LINKER:-z,relro LINKER:-z,now>)
  endif()

  # Clang writes DWARF 5 by default, which the valgrind of Debian 12 (3.19) cannot read; the
  # tests run the programs under valgrind. The version is set without asking for debug
  # information: the build type still decides that.
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND SENTINEL_BUILD_TESTS AND NOT CMAKE_CROSSCOMPILING)
    add_compile_options(-fdebug-default-version=4)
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
