# sentinel_missing_test_tools(RESULT): the tools and libraries that this build's tests need and
# this machine lacks, each as "what (Debian's package)", in RESULT; empty when all are there. The
# tests ask for the same ones, and stop configuring where one is missing; this lets a build whose
# tests were not asked for leave them out instead. Each is found into the cache variable that
# the tests read (STRACE, SENTINEL_TL_EXPECTED_DIR, ...), so that it is looked for once.
function(sentinel_missing_test_tools result)
  set(missing "")
  include(CheckCXXSourceCompiles)
  check_cxx_source_compiles("#include <version>
#ifndef _LIBCPP_VERSION
#error not libc++
#endif
int main() {}" SENTINEL_WITH_LIBCXX)
  if(NOT CMAKE_CROSSCOMPILING AND NOT SENTINEL_WITH_LIBCXX)
    find_package(GTest CONFIG QUIET)
  endif()
  set(sources ${SENTINEL_GOOGLETEST_SOURCES})
  if(NOT sources)
    set(sources /usr/src/googletest)
  endif()
  if(NOT (TARGET GTest::gmock AND TARGET GTest::gtest_main) AND NOT EXISTS ${sources}/CMakeLists.txt)
    list(APPEND missing "GoogleTest with gMock (googletest, libgmock-dev)")
  endif()
  if(NOT CMAKE_CROSSCOMPILING)
    find_path(SENTINEL_TL_EXPECTED_DIR tl/expected.hpp)
    if(NOT SENTINEL_TL_EXPECTED_DIR)
      list(APPEND missing "tl/expected.hpp (libexpected-dev)")
    endif()
  endif()
  # The adapters' libraries, Debian's builds of which are for libstdc++ and this machine alone.
  if(NOT CMAKE_CROSSCOMPILING AND NOT SENTINEL_WITH_LIBCXX)
    foreach(entry IN ITEMS "fmt libfmt-dev" "spdlog libspdlog-dev" "nlohmann_json nlohmann-json3-dev")
      separate_arguments(entry)
      list(GET entry 0 package)
      list(GET entry 1 debian_package)
      find_package(${package} CONFIG QUIET)
      if(NOT ${package}_FOUND)
        list(APPEND missing "${package} (${debian_package})")
      endif()
    endforeach()
  endif()
  # gRPC and its code generator, for the gRPC adapter's server and client; not with the sanitizers,
  # which Debian's gRPC is not built with.
  if(NOT CMAKE_CROSSCOMPILING AND NOT SENTINEL_WITH_LIBCXX AND NOT SENTINEL_SANITIZERS)
    if(NOT TARGET gRPC::grpc++)
      find_package(Protobuf QUIET)  # before gRPC, whose package fails without it
      if(Protobuf_FOUND)
        find_package(gRPC CONFIG QUIET)
      endif()
    endif()
    find_program(SENTINEL_PROTOC protoc)
    if(NOT TARGET gRPC::grpc_cpp_plugin OR NOT SENTINEL_PROTOC)
      list(APPEND missing
        "gRPC (libgrpc++-dev, libprotobuf-dev, protobuf-compiler-grpc, protobuf-compiler)")
    endif()
  endif()
  # Each as "VARIABLE name package", as the tests' sentinel_require_program() calls name them.
  set(programs "STRACE strace strace")
  if(DEFINED WINE_ENVIRONMENT)
    list(APPEND programs "WINE wine wine" "WINESERVER wineserver wine")
  endif()
  if(NOT CMAKE_CROSSCOMPILING AND NOT SENTINEL_SANITIZERS)
    list(APPEND programs "VALGRIND valgrind valgrind" "PKG_CONFIG pkg-config pkgconf")
    if(NOT WIN32 AND NOT SENTINEL_WITH_LIBCXX)  # natively, as above
      if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        list(APPEND programs "OTHER_CXX clang++ clang")
      else()
        list(APPEND programs "OTHER_CXX g++ g++")
      endif()
    endif()
  endif()
  foreach(entry IN LISTS programs)
    separate_arguments(entry)
    list(GET entry 0 variable)
    list(GET entry 1 name)
    list(GET entry 2 package)
    find_program(${variable} ${name})
    if(NOT ${variable})
      list(APPEND missing "${name} (${package})")
    endif()
  endforeach()
  set(${result} "${missing}" PARENT_SCOPE)
endfunction()
