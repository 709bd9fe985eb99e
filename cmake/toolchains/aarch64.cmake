# Cross build for aarch64 with Debian's cross compiler (package g++-aarch64-linux-gnu); the
# tests run under qemu-user (qemu-aarch64).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The sysroot's dynamic loader, started by the emulator, loads the program and its libraries
# from there. (qemu's -L would do it too, but it also shows the sysroot's own tree in place of
# the real / to every lookup the program makes, and the program walks directories itself.)
set(CMAKE_CROSSCOMPILING_EMULATOR
  qemu-aarch64 /usr/aarch64-linux-gnu/lib/ld-linux-aarch64.so.1
    --library-path /usr/aarch64-linux-gnu/lib)
# The Debian architecture of the package.
set(SNIPLIST_DEB_ARCH arm64)
