#!/usr/bin/env bash
# Builds the program and its unit tests for another architecture with Debian's cross compiler
# and runs them under qemu-user, through ctest: the unit tests (the reader's equivalence tests
# among them), the stream-mode end-to-end checks against the same references as on x86-64, the
# 5 GiB listing, and the Debian package of that architecture with lintian.
#   scripts/cross.sh [--no-install] [--jobs N] ARCH      ARCH: aarch64, armhf or s390x
# Run as root it installs the cross compiler and qemu-user when they are missing; run as another
# user it names the packages and stops. With --no-install it exits 77 (skipped) when they are
# missing, and skips the package check alone when only the arm64 runtime libraries are.
# A release build, as the package ships it, without sanitizers: the native test build runs
# them over the same code. The build lands in build/cross-ARCH.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/packages.sh
. scripts/packages.sh

usage() { echo "usage: scripts/cross.sh [--no-install] [--jobs N] aarch64|armhf|s390x"; }
install=1
arch=""
jobs=$(nproc 2>/dev/null || echo 2)
while [ "$#" -gt 0 ]; do
  case $1 in
    --no-install) install=0 ;;
    --jobs) jobs=${2:?--jobs needs a number}; shift ;;
    -h | --help) usage; exit 0 ;;
    aarch64 | armhf | s390x) arch=$1 ;;
    *) echo "scripts/cross.sh: unknown argument $1" >&2; usage >&2; exit 2 ;;
  esac
  shift
done
[ -n "$arch" ] || { usage >&2; exit 2; }

case $arch in
  aarch64) triplet=aarch64-linux-gnu qemu=qemu-aarch64 ;;
  armhf) triplet=arm-linux-gnueabihf qemu=qemu-arm ;;
  s390x) triplet=s390x-linux-gnu qemu=qemu-s390x ;;
esac

# "package what-shows-it-is-there": a command name, or a path (a glob) when it starts with /.
packages=(
  "cmake cmake"
  "make make"
  "python3 python3"
  "g++-$triplet $triplet-g++"
  "qemu-user $qemu"
  "libgtest-dev /usr/src/googletest/CMakeLists.txt"  # built with the cross compiler
)
# The Debian package is made for arm64 (the other two are built and tested, not packaged): its
# Depends come from arm64's own runtime libraries, installed beside the native ones (multiarch).
# Without them the package check is skipped, the rest runs.
extras=()
if [ "$arch" = aarch64 ]; then
  for library in libc6:libc.so.6 libstdc++6:libstdc++.so.6 libgcc-s1:libgcc_s.so.1; do
    extras+=("${library%%:*}:arm64 /usr/lib/aarch64-linux-gnu/${library#*:}")
  done
fi
mapfile -t missing < <(missing_packages "${packages[@]}")
mapfile -t missing_extras < <(missing_packages "${extras[@]}")
if [ "$install" -eq 0 ] && [ "${#missing[@]}" -gt 0 ]; then
  echo "scripts/cross.sh: missing ${missing[*]}: the $arch run is skipped" >&2
  exit 77
fi
missing+=("${missing_extras[@]}")
if [ "$install" -eq 1 ] && [ "${#missing[@]}" -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
    echo "scripts/cross.sh: installing ${missing[*]}" >&2
    install_packages "${missing[@]}"
  else
    echo "scripts/cross.sh: the $arch build needs these Debian packages: ${missing[*]}" >&2
    echo "Install them (apt-get install; a package named :ARCH after" \
      "dpkg --add-architecture ARCH) or run scripts/cross.sh as root." >&2
    exit 1
  fi
fi

build=build/cross-$arch
start=$(date +%s)
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/$arch.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DSNIPLIST_WERROR=ON -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$build" -j "$jobs"
built=$(date +%s)
status=0
ctest --test-dir "$build" --output-on-failure -j "$jobs" || status=$?
echo "scripts/cross.sh $arch: build $((built - start)) s, tests $(($(date +%s) - built)) s"
exit "$status"
