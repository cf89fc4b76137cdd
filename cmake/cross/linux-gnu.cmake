# What the toolchain files for Linux on other architectures share: Debian's cross compiler for
# SENTINEL_CROSS_TRIPLE, and its tree, /usr/<triple>, as the one root of what is looked for.
# Included by each after it sets the triple and CMAKE_SYSTEM_PROCESSOR.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${SENTINEL_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${SENTINEL_CROSS_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${SENTINEL_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
