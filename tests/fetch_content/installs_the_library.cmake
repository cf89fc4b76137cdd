# Installs the build BUILD_DIR into an empty PREFIX: the project's own library and package, and
# the error library's headers, library and package, must be there, and its program must not.
#   cmake -DBUILD_DIR=... -DPREFIX=... -P installs_the_library.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  COMMAND_ERROR_IS_FATAL ANY)
foreach(pattern IN ITEMS include/lookups.h include/sentinel/sentinel_errors.h
    include/sentinel/owned_errors.h include/sentinel/internal/search.h
    */cmake/Lookups/LookupsTargets.cmake */cmake/SentinelErrors/SentinelErrorsConfig.cmake
    */pkgconfig/sentinel-errors.pc)
  file(GLOB_RECURSE found ${PREFIX}/${pattern})
  if(NOT found)
    message(FATAL_ERROR "not installed: ${pattern}")
  endif()
endforeach()
file(GLOB_RECURSE programs ${PREFIX}/*sentinel-match*)
if(programs)
  message(FATAL_ERROR "the program was installed: ${programs}")
endif()
