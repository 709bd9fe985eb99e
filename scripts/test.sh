#!/usr/bin/env bash
# Builds the test configuration (AddressSanitizer and UndefinedBehaviorSanitizer) and runs every
# test through ctest. First it makes sure that every tool a test uses is there: run as root it
# installs what is missing from Debian's archive; run as another user it names the packages to
# install and stops before building. With --no-install it neither installs nor stops (unless a
# tool of the build itself is missing): the tests whose tools are missing are skipped.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/packages.sh
. scripts/packages.sh

usage() { echo "usage: scripts/test.sh [--no-install]"; }
install=1
for arg in "$@"; do
  case $arg in
    --no-install) install=0 ;;
    -h | --help) usage; exit 0 ;;
    *) echo "scripts/test.sh: unknown argument $arg" >&2; usage >&2; exit 2 ;;
  esac
done

# "package what-shows-it-is-there...": a command name, or a path (a glob) when it starts with /.
packages=(
  "cmake cmake"
  "make make"
  "g++ g++"
  "libgtest-dev /usr/include/gtest/gtest.h"
  "python3 python3"
  "tmux tmux"                                     # the terminal tests
  "util-linux flock setpriv prlimit taskset"      # locks; runs as nobody, with a process limit,
                                                  # on two cores
  "bsdutils script"                               # the benchmark smoke run's terminal
  "coreutils csplit timeout"
  "diffutils cmp diff"
  "gzip gzip"
  "valgrind valgrind"                             # the memory check of the fault runs
  "strace strace"                                 # system calls made to fail
  "groff-base groff"                              # the manual
  "faketime faketime"                             # the manual made on another day
  "man-db man"
  "dpkg-dev dpkg-shlibdeps"                       # the Debian package
  "lintian lintian"
  "time /usr/bin/time"                            # peak memory
  "locales /usr/share/i18n/locales"               # an ISO-8859-1 locale made by a test
  "clang clang++"                                 # the fuzz smoke run, the locking check
  "libclang-rt-dev /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a"
  "clang-format clang-format"                     # the format check
  "clang-tidy clang-tidy"                         # the checks of .clang-tidy
  # The cross runs (scripts/cross.sh): compilers, qemu-user, and arm64's runtime libraries
  # for the arm64 package's Depends (multiarch: its architecture is added first).
  "g++-aarch64-linux-gnu aarch64-linux-gnu-g++"
  "g++-arm-linux-gnueabihf arm-linux-gnueabihf-g++"
  "g++-s390x-linux-gnu s390x-linux-gnu-g++"
  "qemu-user qemu-aarch64 qemu-arm qemu-s390x"
  "libc6:arm64 /usr/lib/aarch64-linux-gnu/libc.so.6"
  "libstdc++6:arm64 /usr/lib/aarch64-linux-gnu/libstdc++.so.6"
  "libgcc-s1:arm64 /usr/lib/aarch64-linux-gnu/libgcc_s.so.1"
)
mapfile -t missing < <(missing_packages "${packages[@]}")
if [ "${#missing[@]}" -gt 0 ] && [ "$install" -eq 1 ]; then
  if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
    echo "scripts/test.sh: installing ${missing[*]}" >&2
    install_packages "${missing[@]}"
  else
    cat >&2 <<EOF
scripts/test.sh: the tests need these Debian packages, which are missing:
  ${missing[*]}
Install them (apt-get install ${missing[*]}; a package named :ARCH
after dpkg --add-architecture ARCH), or run scripts/test.sh as root to have them installed,
or run scripts/test.sh --no-install to skip the tests that need them.
EOF
    exit 1
  fi
elif [ "${#missing[@]}" -gt 0 ]; then
  for package in "${missing[@]}"; do
    case $package in
      cmake | make | g++ | libgtest-dev)
        echo "scripts/test.sh: $package is missing, and nothing builds without it" >&2
        exit 1
        ;;
    esac
  done
  echo "scripts/test.sh: missing ${missing[*]}: the tests that need them are skipped" >&2
fi

jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset test >/dev/null
cmake --build build/test -j "$jobs"
# The ThreadSanitizer build, which the tsan.threads test runs (skipped where it is missing).
cmake --preset tsan >/dev/null
cmake --build build/tsan -j "$jobs"
# Clang's check of the declared locking (GUARDED_BY and the rest), every finding an error: the
# program alone, which is all that declares any.
if command -v clang++ >/dev/null; then
  cmake --preset thread-safety >/dev/null
  cmake --build build/thread-safety --target sniplist -j "$jobs"
else
  echo "scripts/test.sh: clang++ is missing: the locking check is left out" >&2
fi
status=0
ctest --test-dir build/test --output-on-failure -j "$jobs" || status=$?
# ctest's summary shows a skipped test as "Skipped" alone, and a test that left a part out as
# passed: the reasons are the tests' own "SKIPPED:" and "PARTIAL:" lines, listed here.
notes=$(awk '/^[0-9]+\/[0-9]+ Test: / { name = $3 }
  /^(SKIPPED|PARTIAL): / { print "  " name ": " $0 }' build/test/Testing/Temporary/LastTest.log)
if [ -n "$notes" ]; then
  echo "Skipped tests and parts left out:"
  printf '%s\n' "$notes"
fi
exit "$status"
