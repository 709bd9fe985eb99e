# Cross build for armhf with Debian's cross compiler (package g++-arm-linux-gnueabihf); the
# tests run under qemu-user (qemu-arm).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabihf)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The sysroot's dynamic loader, started by the emulator, loads the program and its libraries
# from there. (qemu's -L would do it too, but it also shows the sysroot's own tree in place of
# the real / to every lookup the program makes, and the program walks directories itself.)
set(CMAKE_CROSSCOMPILING_EMULATOR
  qemu-arm /usr/arm-linux-gnueabihf/lib/ld-linux-armhf.so.3
    --library-path /usr/arm-linux-gnueabihf/lib)
# The Debian architecture of the package.
set(SNIPLIST_DEB_ARCH armhf)
