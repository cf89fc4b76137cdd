# Runs a vcpkg port's portfile.cmake without vcpkg, as far as CMake alone can: each vcpkg_*
# function it calls is replaced by one that checks its arguments and does the step here (the
# download is the release's tarball, checked against the port's SHA-512; the build and install
# are the library's own). Not vcpkg itself: what its functions do beyond that is not checked.
#
#   cmake -DPORT_DIR=... -DTARBALL=... -DWORK_DIR=... -DVERSION=... -P vcpkg_stubs.cmake
cmake_minimum_required(VERSION 3.22)
set(CURRENT_PACKAGES_DIR ${WORK_DIR}/packages)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${CURRENT_PACKAGES_DIR})

function(vcpkg_download_distfile out)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FILENAME;SHA512" "URLS")
  if(NOT arg_URLS OR NOT arg_FILENAME OR NOT arg_SHA512)
    message(FATAL_ERROR "vcpkg_download_distfile needs URLS, FILENAME and SHA512")
  endif()
  file(SHA512 ${TARBALL} actual)
  if(NOT actual STREQUAL arg_SHA512)
    message(FATAL_ERROR "the port's SHA512 is not the tarball's")
  endif()
  get_filename_component(name ${TARBALL} NAME)
  if(NOT name STREQUAL arg_FILENAME)
    message(FATAL_ERROR "the port names ${arg_FILENAME}, the release is ${name}")
  endif()
  set(${out} ${TARBALL} PARENT_SCOPE)
endfunction()

function(vcpkg_extract_source_archive out)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "ARCHIVE" "")
  file(ARCHIVE_EXTRACT INPUT ${arg_ARCHIVE} DESTINATION ${WORK_DIR}/source)
  file(GLOB top ${WORK_DIR}/source/*)
  set(${out} ${top} PARENT_SCOPE)
endfunction()

function(vcpkg_cmake_configure)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "SOURCE_PATH" "OPTIONS")
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${arg_SOURCE_PATH} -B ${WORK_DIR}/build
      -DCMAKE_BUILD_TYPE=Release ${arg_OPTIONS} OUTPUT_QUIET RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "the port's configure failed")
  endif()
endfunction()

function(vcpkg_cmake_install)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/build --parallel 2
    OUTPUT_QUIET RESULT_VARIABLE failed)
  if(NOT failed)
    execute_process(COMMAND ${CMAKE_COMMAND} --install ${WORK_DIR}/build
      --prefix ${CURRENT_PACKAGES_DIR} OUTPUT_QUIET RESULT_VARIABLE failed)
  endif()
  if(failed)
    message(FATAL_ERROR "the port's build or install failed")
  endif()
  if(EXISTS ${CURRENT_PACKAGES_DIR}/bin/sentinel-match)
    message(FATAL_ERROR "the port installed the program")
  endif()
endfunction()

function(vcpkg_cmake_config_fixup)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "PACKAGE_NAME;CONFIG_PATH" "")
  if(NOT EXISTS ${CURRENT_PACKAGES_DIR}/${arg_CONFIG_PATH}/${arg_PACKAGE_NAME}Config.cmake)
    message(FATAL_ERROR "no ${arg_PACKAGE_NAME}Config.cmake in ${arg_CONFIG_PATH}")
  endif()
endfunction()

function(vcpkg_fixup_pkgconfig)
  if(NOT EXISTS ${CURRENT_PACKAGES_DIR}/lib/pkgconfig/sentinel-errors.pc)
    message(FATAL_ERROR "no pkg-config file was installed")
  endif()
endfunction()

function(vcpkg_install_copyright)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "" "FILE_LIST")
  foreach(file IN LISTS arg_FILE_LIST)
    if(NOT EXISTS ${file})
      message(FATAL_ERROR "no ${file} for the copyright")
    endif()
  endforeach()
endfunction()

include(${PORT_DIR}/portfile.cmake)
message(STATUS "the port built and installed the library")
