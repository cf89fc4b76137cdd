# sentinel_require_program(VARIABLE NAME PACKAGE): finds the program NAME, which tests or
# benchmarks need, or stops configuring and names the Debian package that has it. A test is
# never left out because a tool is missing.
function(sentinel_require_program variable name package)
  find_program(${variable} ${name})
  if(NOT ${variable})
    message(FATAL_ERROR "${name} is needed and was not found: install Debian's ${package} "
      "package (tools/prerequisites.sh PRESET installs all that a preset needs).")
  endif()
endfunction()
