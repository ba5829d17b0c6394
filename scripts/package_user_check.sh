#!/usr/bin/env bash
# Run as root on a fresh Debian machine (fresh_debian_check.sh runs it in its
# chroot): builds the package from the clone with make package and uses it as
# a Debian user would, with a small driver package built here.
# usage: package_user_check.sh SOURCE_DIR
set -euo pipefail
src=$1
work=$(mktemp -d)
fail() { echo "FAIL: $*" >&2; exit 1; }
# The names of the model commands, man pages and completions installed now.
models() {
  local path
  for path in /usr/bin/ovprintconf_* /usr/share/man/man1/ovprintconf_* /usr/share/bash-completion/completions/ovprintconf_*; do
    [[ -e $path || -L $path ]] && printf '%s\n' "${path##*/}"
  done
  return 0
}

echo "-- make package"
make -C "$src" package >"$work/package.log" 2>&1 || { tail -n 40 "$work/package.log"; fail "make package"; }
deb=$(ls "$src"/build-deb/ovprintconf_*.deb)

echo "-- installed on a machine without the driver"
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "install"; }
[[ -z $(models) ]] || fail "model commands without a driver: $(models)"
ovprintconf --version | grep -q '^ovprintconf ' || fail "ovprintconf --version"

echo "-- a driver package with the tk201"
stage="$work/driver"
mkdir -p "$stage/DEBIAN" "$stage/opt/orvane/tk201/bin/inf"
cp "$src"/examples/opt/orvane/tk201/bin/inf/ovtk201{func,rc} "$stage/opt/orvane/tk201/bin/inf/"
cat >"$stage/DEBIAN/control" <<CONTROL
Package: orvane-tk201-test
Version: 1.0
Architecture: all
Maintainer: ovprintconf tests <ovprintconf@example.org>
Description: test driver with the tk201
 Ships a capability file and a settings file of the tk201.
CONTROL
dpkg-deb --root-owner-group --build "$stage" "$work/driver.deb" >/dev/null
dpkg -i "$work/driver.deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "driver install"; }
cat "$work/dpkg.log"
[[ $(readlink /usr/bin/ovprintconf_tk201) == ovprintconf ]] || fail "no ovprintconf_tk201 after the driver came"
ovprintconf_tk201 -md Inkjet || fail "ovprintconf_tk201 -md Inkjet"
grep -qx 'Media=Inkjet' /opt/orvane/tk201/bin/inf/ovtk201rc || fail "the setting did not change"
# man finds the page under the model's name (and names the file the link leads to).
[[ $(man -w ovprintconf_tk201) == /usr/share/man/man1/ovprintconf.1.gz ]] || fail "man -w ovprintconf_tk201"
MANWIDTH=80 man -P cat ovprintconf_tk201 2>/dev/null | grep -q "update-ovprintconf-models" || fail "man ovprintconf_tk201"
[[ $(readlink /usr/share/bash-completion/completions/ovprintconf_tk201) == ovprintconf ]] || fail "completion link"

echo "-- the driver package removed"
dpkg -r orvane-tk201-test >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "driver removal"; }
[[ -z $(models) ]] || fail "model commands left after the driver went: $(models)"

echo "-- the tool purged"
dpkg -L ovprintconf | sort >"$work/files"
dpkg --purge ovprintconf >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "purge"; }
while IFS= read -r f; do
  [[ -d $f || ! -e $f ]] || fail "left after purge: $f"
done <"$work/files"
# /var/cache/man holds man-db's formatted copy of the page read above; man-db
# keeps and expires its cache for every package alike.
left=$(find / -xdev \( -path /proc -o -path "$src" -o -path "$work" -o -path /root -o -path /tmp \
  -o -path /var/cache/man \) -prune -o -name '*ovprintconf*' -print 2>/dev/null || true)
[[ -z $left ]] || fail "left after purge: $left"
! grep -rqs ovprintconf /var/lib/dpkg/triggers || fail "trigger interest left after purge"
rm -rf "$work"
echo "package: installed, followed a driver package in and out, purged clean"
