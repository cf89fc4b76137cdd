# GoogleTest and its gMock, whose matchers the tests of <sentinel/testing.h> use: the installed
# package where there is one with both; otherwise, and always when cross-compiling or building
# with LLVM's standard library (which the installed package was not built with), built from the
# sources that Debian's googletest package installs. Never downloaded.
# (SENTINEL_WITH_LIBCXX is found by sentinel_missing_test_tools(), in TestTools.cmake.)
if(NOT CMAKE_CROSSCOMPILING AND NOT SENTINEL_WITH_LIBCXX)
  find_package(GTest CONFIG QUIET)
endif()

if(NOT TARGET GTest::gtest_main)
  set(SENTINEL_GOOGLETEST_SOURCES /usr/src/googletest
    CACHE PATH "GoogleTest sources, with gMock, built when no installed package serves")
  if(NOT EXISTS ${SENTINEL_GOOGLETEST_SOURCES}/CMakeLists.txt)
    message(FATAL_ERROR "No GoogleTest sources in ${SENTINEL_GOOGLETEST_SOURCES}: "
      "install Debian's googletest package or set SENTINEL_GOOGLETEST_SOURCES.")
  endif()
  set(INSTALL_GTEST OFF)
  if(CMAKE_VERSION VERSION_GREATER_EQUAL 3.25)
    set(as_system SYSTEM)  # its headers' warnings are not the project's
  endif()
  add_subdirectory(${SENTINEL_GOOGLETEST_SOURCES} ${PROJECT_BINARY_DIR}/googletest
    EXCLUDE_FROM_ALL ${as_system})
endif()
if(NOT TARGET GTest::gmock)
  message(FATAL_ERROR "GoogleTest was found without gMock: install Debian's libgmock-dev package "
    "(tools/prerequisites.sh PRESET installs all that a preset needs).")
endif()
