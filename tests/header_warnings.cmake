# Compiles header_warnings.cpp, which puts every part of the header to work, with each compiler
# given, at every optimisation level, with and without the address and undefined-behaviour
# sanitizers, under the project's warnings, and fails if any compile warns.
#
#   cmake -DCOMPILERS="g++;clang++" -P header_warnings.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/Warnings.cmake)
set(source ${CMAKE_CURRENT_LIST_DIR}/header_warnings.cpp)
set(include_dir ${CMAKE_CURRENT_LIST_DIR}/../src)

set(failures 0)
foreach(compiler IN LISTS COMPILERS)
  set(flags ${SENTINEL_WARNINGS} ${SENTINEL_CXX_WARNINGS})
  if(compiler MATCHES "clang")
    list(APPEND flags ${SENTINEL_CLANG_CXX_WARNINGS})
  endif()
  foreach(level IN ITEMS -O0 -O1 -O2 -O3 -Os)
    foreach(sanitizers IN ITEMS "" -fsanitize=address,undefined)
      execute_process(COMMAND ${compiler} -std=c++20 ${level} ${sanitizers} ${flags}
          -I${include_dir} -c ${source} -o /dev/null
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
      if(NOT result EQUAL 0 OR NOT output STREQUAL "")
        message(SEND_ERROR "${compiler} ${level} ${sanitizers}:\n${output}")
        math(EXPR failures "${failures} + 1")
      else()
        message(STATUS "${compiler} ${level} ${sanitizers}: no warning")
      endif()
    endforeach()
  endforeach()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} compiles warned")
endif()
