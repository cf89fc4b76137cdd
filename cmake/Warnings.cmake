# The warnings that the project's own code is built with, and that tests/header_warnings.cmake
# checks the header against, as users would build it. Plain lists, so that scripts can read them.
set(SENTINEL_WARNINGS
  -Wall -Wextra -Wpedantic
  -Wconversion -Wsign-conversion -Wshadow -Wcast-align -Wnull-dereference
  -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough -Wundef)
set(SENTINEL_CXX_WARNINGS -Woverloaded-virtual -Wold-style-cast)
# Clang's alone: GCC counts a protected destructor of a class with friends as accessible, and
# the base of every error kind has one friend, the kind, which alone may construct it, so GCC
# would report every kind.
set(SENTINEL_CLANG_CXX_WARNINGS -Wnon-virtual-dtor)
