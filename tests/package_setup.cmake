# Installs the build BUILD_DIR into an empty PREFIX, and empties the directories in FRESH, where
# consumer projects are then built from scratch.
#   cmake -DBUILD_DIR=... -DPREFIX=... -DFRESH="dir;..." -P package_setup.cmake
file(REMOVE_RECURSE ${PREFIX} ${FRESH})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  COMMAND_ERROR_IS_FATAL ANY)
