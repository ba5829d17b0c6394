#!/usr/bin/env bash
# Run as root on a fresh Debian machine (fresh_debian_check.sh runs it in its
# chroot): builds the package from the clone with make package, runs its own
# tests (debian/tests: a driver package in and out) with autopkgtest on this
# machine, and purges it.
# usage: package_user_check.sh SOURCE_DIR
set -euo pipefail
src=$1
work=$(mktemp -d)
fail() { echo "FAIL: $*" >&2; exit 1; }

echo "-- make package"
make -C "$src" package >"$work/package.log" 2>&1 || { tail -n 40 "$work/package.log"; fail "make package"; }

echo "-- the package's own tests (autopkgtest, null runner: this machine)"
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq --no-install-recommends autopkgtest >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "autopkgtest"; }
# The .changes of make package: the tests from its source package, the
# package under test from its binaries.
changes=$(ls "$src"/build-deb/ovprintconf_*.changes)
autopkgtest "$changes" -- null >"$work/autopkgtest.log" 2>&1 ||
  { tail -n 60 "$work/autopkgtest.log"; fail "autopkgtest"; }
grep -E '^lifecycle +PASS' "$work/autopkgtest.log" | tail -n 1 || fail "autopkgtest: lifecycle did not pass"
dpkg -s ovprintconf >/dev/null 2>&1 || fail "autopkgtest left the package uninstalled"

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
