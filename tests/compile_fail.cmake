# Compiles a file that must not compile, and checks that the compiler says why: the file's line
# "// expect: TEXT" gives a text that the compiler's messages must hold.
#
#   cmake -DCOMPILER=... -DINCLUDE_DIR=... -DFILE=... -P compile_fail.cmake
file(STRINGS ${FILE} expect REGEX "^// expect: ")
string(REGEX REPLACE "^// expect: " "" expect "${expect}")
if(expect STREQUAL "")
  message(FATAL_ERROR "${FILE} has no line \"// expect: TEXT\"")
endif()
execute_process(COMMAND ${COMPILER} -std=c++20 -fsyntax-only -I${INCLUDE_DIR} ${FILE}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
  message(FATAL_ERROR "${FILE} compiled, and must not")
endif()
string(FIND "${output}" "${expect}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${FILE} failed to compile without saying \"${expect}\":\n${output}")
endif()
message(STATUS "${FILE} does not compile, as expected: \"${expect}\"")
