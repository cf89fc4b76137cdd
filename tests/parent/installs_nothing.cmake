# Installs the build BUILD_DIR into an empty PREFIX, and fails if anything lands there.
#   cmake -DBUILD_DIR=... -DPREFIX=... -P installs_nothing.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  COMMAND_ERROR_IS_FATAL ANY)
file(GLOB_RECURSE installed ${PREFIX}/*)
if(installed)
  message(FATAL_ERROR "installed: ${installed}")
endif()
