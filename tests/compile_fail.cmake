# Compiles a file that must not compile, and checks that the compiler says why: the file's line
# "// expect: TEXT" gives a text that the compiler's messages must hold. A file of several cases
# is compiled with one of them, CASE, defined, and its line "// expect(CASE): TEXT" gives the
# text.
#
#   cmake -DCOMPILER=... -DINCLUDE_DIR=... -DFILE=... [-DCASE=...] [-DOPTIONS=...]
#     -P compile_fail.cmake
if(DEFINED CASE)
  set(marker "// expect\\(${CASE}\\): ")
  set(definition -D${CASE})
else()
  set(marker "// expect: ")
  set(definition)
endif()
file(STRINGS ${FILE} expect REGEX "^${marker}")
string(REGEX REPLACE "^${marker}" "" expect "${expect}")
if(expect STREQUAL "")
  message(FATAL_ERROR "${FILE} has no line \"${marker}TEXT\"")
endif()
execute_process(COMMAND ${COMPILER} -std=c++20 -fsyntax-only ${definition} ${OPTIONS}
    -I${INCLUDE_DIR}
    ${FILE}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
  message(FATAL_ERROR "${FILE} compiled${definition}, and must not")
endif()
string(FIND "${output}" "${expect}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${FILE} failed to compile without saying \"${expect}\":\n${output}")
endif()
message(STATUS "${FILE} does not compile, as expected: \"${expect}\"")
