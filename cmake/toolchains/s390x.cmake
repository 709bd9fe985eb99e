# Cross build for s390x with Debian's cross compiler (package g++-s390x-linux-gnu); the
# tests run under qemu-user (qemu-s390x).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CMAKE_C_COMPILER s390x-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/s390x-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The sysroot's dynamic loader, started by the emulator, loads the program and its libraries
# from there. (qemu's -L would do it too, but it also shows the sysroot's own tree in place of
# the real / to every lookup the program makes, and the program walks directories itself.)
set(CMAKE_CROSSCOMPILING_EMULATOR
  qemu-s390x /usr/s390x-linux-gnu/lib/ld64.so.1
    --library-path /usr/s390x-linux-gnu/lib)
# The Debian architecture of the package.
set(SNIPLIST_DEB_ARCH s390x)
