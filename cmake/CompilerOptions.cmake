# Compiler and linker settings shared by every target of the project.

include(${CMAKE_CURRENT_LIST_DIR}/Warnings.cmake)

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  # Warnings, all of them errors, for the project's own code.
  set(sentinel_cxx_warnings ${SENTINEL_CXX_WARNINGS})
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    list(APPEND sentinel_cxx_warnings ${SENTINEL_CLANG_CXX_WARNINGS})
  endif()
  set(sentinel_warnings ${SENTINEL_WARNINGS} -Werror
    "$<$<COMPILE_LANGUAGE:CXX>:${sentinel_cxx_warnings}>")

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
