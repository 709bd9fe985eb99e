# shellcheck shell=bash
# Sourced by the scripts that need Debian packages (scripts/test.sh, scripts/cross.sh): which
# are missing, and their install.

# missing_packages "PACKAGE PROBE..."...: prints each PACKAGE one of whose probes is not there.
# A probe is a command name, or a path (a glob) when it starts with /.
missing_packages() {
  local entry package probes probe
  for entry in "$@"; do
    read -r package probes <<<"$entry"
    for probe in $probes; do
      if [[ $probe == /* ]]; then
        compgen -G "$probe" >/dev/null || { echo "$package"; break; }
      else
        command -v "$probe" >/dev/null || { echo "$package"; break; }
      fi
    done
  done
}

# install_packages PACKAGE...: installs them with apt-get (as root); a PACKAGE named NAME:ARCH
# has its architecture added first. Waits for a dpkg lock that another install holds.
install_packages() {
  local package foreign
  for package in "$@"; do
    foreign=${package#*:}
    if [ "$foreign" != "$package" ] &&
      ! dpkg --print-foreign-architectures | grep -qx "$foreign"; then
      dpkg --add-architecture "$foreign"
    fi
  done
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=300 \
    "$@" >/dev/null
}
