# The warnings that the project's own code is built with, and that tests/header_warnings.cmake
# checks the header against, as users would build it. Plain lists, so that scripts can read them.
set(SENTINEL_WARNINGS
  -Wall -Wextra -Wpedantic
  -Wconversion -Wsign-conversion -Wshadow -Wcast-align -Wnull-dereference
  -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough -Wundef)
set(SENTINEL_CXX_WARNINGS -Woverloaded-virtual -Wold-style-cast -Wnon-virtual-dtor)

# The warnings that users' own builds turn on, under which every public header, and the kinds the
# README shows, must compile without one (tests/header_warnings.cmake adds -Werror): for GCC, the
# set that guides to good C++ practice recommend; for clang, -Weverything without the warnings
# that no project keeps (compatibility with C++98, padding, and a class's vtable emitted in every
# file that uses it).
set(SENTINEL_USERS_GCC_WARNINGS
  -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow -Wnon-virtual-dtor
  -Wold-style-cast -Wcast-align -Wuseless-cast -Wnull-dereference -Wdouble-promotion -Wformat=2
  -Wduplicated-cond -Wlogical-op)
set(SENTINEL_USERS_CLANG_WARNINGS
  -Weverything -Wno-c++98-compat -Wno-c++98-compat-pedantic -Wno-padded -Wno-weak-vtables)
