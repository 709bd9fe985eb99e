#!/usr/bin/env bash
# `cpack -G DEB` in a release build makes a Debian package offline: the binary, the manual and
# the docs under /usr, the project's version, and Depends worked out from the binary; lintian
# finds no error and no warning in it. A second package of the same commit, configured on
# another day, holds the same manual. With SNIPLIST_TOOLCHAIN (a cross toolchain file),
# SNIPLIST_DEB_ARCH (its Debian architecture) and SNIPLIST_RUN (the emulator to run its binaries
# with), the same for that architecture.
set -euo pipefail

source_dir=${SNIPLIST_SOURCE:-$(cd "$(dirname "$0")/../.." && pwd)}
for tool in cmake cpack dpkg-deb dpkg-shlibdeps dpkg gzip; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

version=$(sed -n 's/^project(sniplist VERSION \([0-9][0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
[[ -n $version ]] || fail "no version in project() of CMakeLists.txt"
arch=${SNIPLIST_DEB_ARCH:-$(dpkg --print-architecture)}
# A package of another architecture takes its Depends from that architecture's own runtime
# libraries (multiarch), as a Debian cross build does.
if [[ $arch != "$(dpkg --print-architecture)" ]]; then
  for library in libc6 libstdc++6 libgcc-s1; do
    dpkg-query -W "$library:$arch" >/dev/null 2>&1 || {
      echo "SKIP: $library:$arch is not installed (dpkg --add-architecture $arch)"
      exit 77
    }
  done
fi
toolchain=()
[[ -n ${SNIPLIST_TOOLCHAIN:-} ]] && toolchain=(-DCMAKE_TOOLCHAIN_FILE="$SNIPLIST_TOOLCHAIN")

# package BUILD_DIR [COMMAND...]: configures (through COMMAND, when given), builds and packages
# the sources in BUILD_DIR, without SOURCE_DATE_EPOCH.
package() {
  local build=$1
  shift
  env -u SOURCE_DATE_EPOCH "$@" cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=Release \
    "${toolchain[@]}" -DSNIPLIST_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr \
    >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log" >&2; fail "configure failed"; }
  cmake --build "$build" -j"$(nproc)" >"$work/build.log" 2>&1 ||
    { tail -40 "$work/build.log" >&2; fail "release build failed"; }
  (cd "$build" && env -u SOURCE_DATE_EPOCH cpack -G DEB) >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack -G DEB failed"; }
  [[ -f $build/sniplist_${version}_${arch}.deb ]] ||
    fail "no sniplist_${version}_${arch}.deb; cpack made: $(cd "$build" && ls ./*.deb 2>/dev/null)"
}
build=$work/build
package "$build"
deb=$build/sniplist_${version}_${arch}.deb

dpkg-deb -c "$deb" >"$work/contents"
for path in ./usr/bin/sniplist ./usr/share/man/man1/sniplist.1.gz \
            ./usr/share/doc/sniplist/README.md.gz ./usr/share/doc/sniplist/sample.lst \
            ./usr/share/doc/sniplist/copyright ./usr/share/doc/sniplist/changelog.gz; do
  grep -q " $path\$" "$work/contents" || { cat "$work/contents" >&2; fail "the package lacks $path"; }
done
grep -q '^-rwxr-xr-x root/root .* \./usr/bin/sniplist$' "$work/contents" ||
  fail "usr/bin/sniplist is not an executable owned by root"

dpkg-deb -I "$deb" >"$work/info"
expect_field() {
  grep -qE "^ $1: $2\$" "$work/info" || { cat "$work/info" >&2; fail "control field $1 is not $2"; }
}
expect_field Package sniplist
expect_field Version "$version"
expect_field Architecture "$arch"
expect_field Section utils
expect_field Priority optional
expect_field Maintainer 'sniplist maintainers <maintainers@sniplist\.invalid>'
# From dpkg-shlibdeps, so it names the C library with a version.
expect_field Depends '.*libc6 \(>= [0-9.]+\).*'
grep -q '^ Description: .' "$work/info" || fail "no Description"

# The packaged manual is gzip data and carries the same version.
dpkg-deb -x "$deb" "$work/root"
# --help names the sample where the package puts it.
${SNIPLIST_RUN:-} "$work/root/usr/bin/sniplist" --help |
  grep -qxF "  /usr/share/doc/sniplist/sample.lst" ||
  fail "the packaged --help does not name /usr/share/doc/sniplist/sample.lst"
gzip -dc "$work/root/usr/share/man/man1/sniplist.1.gz" | grep -q "^\.TH SNIPLIST 1 .*\"sniplist $version\"" ||
  fail "the packaged manual does not carry version $version"
# The manual's date is the last commit's (when the sources are a git checkout), and a package
# configured on another day holds the very same manual: its date is not the build day's.
manual() { dpkg-deb --fsys-tarfile "$1" | tar -xO ./usr/share/man/man1/sniplist.1.gz | gzip -dc; }
if command -v git >/dev/null && commit_day=$(TZ=UTC git -C "$source_dir" log -1 \
  --format=%cd --date=format-local:%Y-%m-%d 2>/dev/null); then
  manual "$deb" | grep -q "^\.TH SNIPLIST 1 \"$commit_day\" " ||
    fail "the manual's date is not the last commit's ($commit_day): $(manual "$deb" | grep '^\.TH')"
fi
if [[ -n ${SNIPLIST_TOOLCHAIN:-} ]]; then
  same_manual="the manual on another day is checked in the native build"
elif command -v faketime >/dev/null; then
  package "$work/later" faketime '2031-06-15 12:00:00'
  cmp -s <(manual "$deb") <(manual "$work/later/sniplist_${version}_${arch}.deb") ||
    fail "a package configured on another day holds another manual: $(diff <(manual "$deb") \
      <(manual "$work/later/sniplist_${version}_${arch}.deb") | head -5)"
  same_manual="the same manual on another day"
else
  same_manual="faketime not installed: the manual was not made on another day"
fi
for section in AUTHORS "REPORTING BUGS" COPYRIGHT; do
  manual "$deb" | grep -q "^\.SH \"\?$section\"\?\$" || fail "the manual has no $section section"
done
# The license as Debian's machine-readable copyright file, the changelog in Debian's format.
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' \
  "$work/root/usr/share/doc/sniplist/copyright" || fail "copyright is not machine-readable"
grep -q '^License: Expat$' "$work/root/usr/share/doc/sniplist/copyright" || fail "copyright: no Expat"
gzip -dc "$work/root/usr/share/doc/sniplist/changelog.gz" | head -1 |
  grep -q "^sniplist ($version) unstable; urgency=medium$" || fail "changelog.gz does not open for $version"

# Hardened as Debian builds are: stack protector, fortified libc calls (__open64_2 is what a
# fortified open with O_CREAT calls with 64-bit file offsets, __open_2 without; no other call
# here can be checked at run time), a read-only relocation table bound at start.
binary=$work/root/usr/bin/sniplist
if command -v readelf >/dev/null; then
  # Read whole first: grep -q would stop reading early, and pipefail take that for a failure.
  segments=$(readelf -lW "$binary") dynamic=$(readelf -dW "$binary")
  symbols=$(readelf -sW --dyn-syms "$binary")
  grep -q GNU_RELRO <<<"$segments" || fail "the binary has no RELRO segment"
  grep -qE 'BIND_NOW|FLAGS.*NOW' <<<"$dynamic" || fail "the binary is not bound at start"
  grep -q '__stack_chk_fail' <<<"$symbols" || fail "no stack protector"
  grep -qE '__open(64)?_2|__[a-z_]+_chk@' <<<"$symbols" || fail "no fortified libc call"
fi

# lintian, when installed (CI installs it): no error and no warning, and none of the
# informational tags of a build that is not hardened. Its scratch files go to a directory of
# the test's own, which goes with the rest: lintian leaves some of them behind.
if command -v lintian >/dev/null; then
  mkdir "$work/lintian-tmp"
  TMPDIR=$work/lintian-tmp lintian --fail-on error,warning --tag-display-limit 0 "$deb" \
    >"$work/lintian" 2>&1 || { cat "$work/lintian" >&2; fail "lintian finds errors or warnings"; }
  TMPDIR=$work/lintian-tmp lintian -I --tag-display-limit 0 "$deb" >"$work/lintian-info" 2>&1 ||
    true
  if grep -E 'hardening-no-(bindnow|fortify-functions|relro|pie)' "$work/lintian-info"; then
    fail "lintian finds the package not hardened"
  fi
  lintian_note="lintian clean"
else
  lintian_note="lintian not installed"
fi
echo "deb: $(basename "$deb") with binary, manual and docs; $(grep '^ Depends:' "$work/info"); $lintian_note; $same_manual"
