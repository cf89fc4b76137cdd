# Compiles header_warnings.cpp, which puts every part of the headers to work, the code of the
# README and of docs/, and testing_header.cpp, which uses the GoogleTest matchers, as users
# would build them, with each compiler given, and fails if any compile warns:
#   - under the project's own warnings, at every optimisation level, with and without the
#     address and undefined-behaviour sanitizers (and the consumer project's program too);
#   - under the warnings that users' builds turn on (cmake/Warnings.cmake), with -Werror, at -O0,
#     -O2 and -O3 (CMake's Release), in C++20 and C++23, and without exceptions and RTTI.
# The examples are the documents' ```cpp blocks (see doc_examples.cmake).
#
#   cmake -DCOMPILERS="g++;clang++" [-DWORK_DIR=dir] -P header_warnings.cmake
#
# A compiler may be given with options of its own, as "clang++-19 -stdlib=libc++".
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/Warnings.cmake)
set(include_dir ${CMAKE_CURRENT_LIST_DIR}/../src)
if(NOT DEFINED WORK_DIR)
  set(WORK_DIR ${CMAKE_CURRENT_BINARY_DIR}/header_warnings)
endif()

# The examples of the README and of docs/, one file each.
file(REMOVE_RECURSE ${WORK_DIR})
include(${CMAKE_CURRENT_LIST_DIR}/doc_examples.cmake)
sentinel_doc_examples(${WORK_DIR} examples)

set(failures 0)
# compile(SOURCE FLAGS...): compiles SOURCE, and counts a failure if the compiler says anything.
function(compile source)
  separate_arguments(command UNIX_COMMAND "${compiler}")
  execute_process(COMMAND ${command} ${ARGN} -I${include_dir} -c ${source} -o /dev/null
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  cmake_path(GET source FILENAME name)
  string(REPLACE ";" " " flags "${ARGN}")
  if(NOT result EQUAL 0 OR NOT output STREQUAL "")
    message(SEND_ERROR "${compiler} ${name} ${flags}:\n${output}")
    math(EXPR failures "${failures} + 1")
    set(failures ${failures} PARENT_SCOPE)
  else()
    message(STATUS "${compiler} ${name} ${flags}: no warning")
  endif()
endfunction()

foreach(compiler IN LISTS COMPILERS)
  foreach(level IN ITEMS -O0 -O1 -O2 -O3 -Os)
    foreach(sanitizers IN ITEMS "" -fsanitize=address,undefined)
      compile(${CMAKE_CURRENT_LIST_DIR}/header_warnings.cpp -std=c++20 ${level} ${sanitizers}
        ${SENTINEL_WARNINGS} ${SENTINEL_CXX_WARNINGS})
    endforeach()
    # The consumer project's program, whose kinds GCC's -O3 follows where they are never taken.
    compile(${CMAKE_CURRENT_LIST_DIR}/consumer/consumer.cpp -std=c++20 ${level}
      ${SENTINEL_WARNINGS} ${SENTINEL_CXX_WARNINGS})
  endforeach()
  if(compiler MATCHES "clang")
    set(users_warnings ${SENTINEL_USERS_CLANG_WARNINGS})
  else()
    set(users_warnings ${SENTINEL_USERS_GCC_WARNINGS})
  endif()
  foreach(source IN ITEMS ${CMAKE_CURRENT_LIST_DIR}/header_warnings.cpp ${examples})
    set(flags ${users_warnings})
    # A program's main() can read its arguments only by indexing argv, which clang's
    # -Wunsafe-buffer-usage refuses in any program: the documents' tool is spared that warning
    # alone (clang 14 does not know it).
    if(compiler MATCHES "clang" AND NOT source MATCHES "header_warnings.cpp$")
      list(APPEND flags -Wno-unknown-warning-option -Wno-unsafe-buffer-usage)
    endif()
    # GoogleTest's TEST() registers each test from a global constructor, which clang's
    # -Wglobal-constructors warns of in every test program: the documents' test is spared it.
    file(READ ${source} source_text)
    if(compiler MATCHES "clang" AND source_text MATCHES "#include <gtest/gtest.h>")
      list(APPEND flags -Wno-global-constructors)
    endif()
    foreach(standard IN ITEMS c++20 c++2b)
      foreach(level IN ITEMS -O0 -O2 -O3)
        compile(${source} -std=${standard} ${level} ${flags} -Werror)
      endforeach()
    endforeach()
  endforeach()
  # Projects that build without exceptions or run-time type information include the headers
  # too.
  foreach(standard IN ITEMS c++20 c++2b)
    compile(${CMAKE_CURRENT_LIST_DIR}/header_warnings.cpp -std=${standard} -O2 -fno-exceptions
      -fno-rtti ${users_warnings} -Werror)
  endforeach()
  # The GoogleTest matchers, where gMock is installed, which is heavy to compile: once for each
  # standard.
  if(EXISTS /usr/include/gmock/gmock.h)
    foreach(standard IN ITEMS c++20 c++2b)
      compile(${CMAKE_CURRENT_LIST_DIR}/testing_header.cpp -std=${standard} -O2
        ${users_warnings} -Werror)
    endforeach()
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} compiles warned")
endif()
