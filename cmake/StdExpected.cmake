# SENTINEL_HAVE_STD_EXPECTED: whether the compiler's standard library has std::expected in C++23
# (g++ 12's libstdc++ has; clang 14 cannot compile that libstdc++'s header).
include(CheckCXXSourceCompiles)
set(standard_here "${CMAKE_CXX_STANDARD}")
set(CMAKE_CXX_STANDARD 23)
check_cxx_source_compiles("#include <expected>
  #if !defined(__cpp_lib_expected)
  #error no std::expected
  #endif
  int main() { return std::expected<int, int>(0).value(); }" SENTINEL_HAVE_STD_EXPECTED)
if(standard_here)
  set(CMAKE_CXX_STANDARD ${standard_here})
else()
  unset(CMAKE_CXX_STANDARD)
endif()
