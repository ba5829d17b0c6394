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

# make test's install test built it just now with make package's script:
# that package is the one checked (lintian on its .changes), not built again.
packages="$src/build/tests/install-test/deb"
if compgen -G "$packages/ovprintconf_*.changes" >/dev/null; then
  echo "-- the package make test built, and lintian"
  make -C "$src" package-lint PACKAGE_DIR="$packages" >"$work/package.log" 2>&1 ||
    { tail -n 40 "$work/package.log"; fail "lintian"; }
else
  echo "-- make package"
  packages="$src/build-deb"
  make -C "$src" package >"$work/package.log" 2>&1 || { tail -n 40 "$work/package.log"; fail "make package"; }
fi

echo "-- the package's own tests (autopkgtest, null runner: this machine)"
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq --no-install-recommends autopkgtest >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "autopkgtest"; }
# The .changes of make package: the tests from its source package, the
# package under test from its binaries.
changes=$(ls "$packages"/ovprintconf_*.changes)
autopkgtest "$changes" -- null >"$work/autopkgtest.log" 2>&1 ||
  { tail -n 60 "$work/autopkgtest.log"; fail "autopkgtest"; }
grep -E '^lifecycle +PASS' "$work/autopkgtest.log" | tail -n 1 || fail "autopkgtest: lifecycle did not pass"
dpkg -s ovprintconf >/dev/null 2>&1 || fail "autopkgtest left the package uninstalled"

echo "-- upgrade from each earlier release and downgrade back, settings and model commands kept"
# Each release built as it was released, named by its commit: 1.0.0 by the
# commit that made its package; 1.1.0 by the commit that released it (the
# fix after it, b039a47, still called itself 1.1.0 but changed an exit
# status: it is the first commit of what came next, not the release).
releases=(1.0.0:8020974ed33b407adf4149d423843d8970c1ce60 1.1.0:80347f089212c9722295c7ee8d39eff0f89953a8 1.2.0:0657fcefd83f9b185c8880e2a5b895a2aabd20c4)
new_deb=$(ls "$packages"/ovprintconf_*.deb)
new_version=$(dpkg-deb -f "$new_deb" Version)
new_version=${new_version%-*}
stage="$work/driver"
mkdir -p "$stage/DEBIAN" "$stage/opt/orvane/tk201/bin/inf"
cp "$src"/examples/opt/orvane/tk201/bin/inf/ovtk201* "$stage/opt/orvane/tk201/bin/inf/"
printf '%s\n' "Package: orvane-tk201-upgrade" "Version: 1.0" "Architecture: all" \
  "Maintainer: ovprintconf tests <ovprintconf@example.org>" "Description: test driver with the tk201" \
  " Ships a capability file and a settings file of the tk201." >"$stage/DEBIAN/control"
dpkg-deb --root-owner-group --build "$stage" "$work/driver.deb" >/dev/null
rc=/opt/orvane/tk201/bin/inf/ovtk201rc
expect_kept() {  # VERSION: the tool says it; the command, its settings and links as before
  [[ $(ovprintconf --version | head -n 1) == "ovprintconf $1" ]] || fail "after installing $1: $(ovprintconf --version)"
  [[ $(readlink /usr/bin/ovprintconf_tk201) == ovprintconf ]] || fail "$1: ovprintconf_tk201 is gone"
  [[ -L /usr/share/man/man1/ovprintconf_tk201.1.gz && -L /usr/share/bash-completion/completions/ovprintconf_tk201 ]] ||
    fail "$1: the man page or completion link of ovprintconf_tk201 is gone"
  cmp -s "$rc" "$work/settings" || fail "$1: the settings changed: $(cat "$rc")"
  [[ $(ovprintconf_tk201 --get Media 2>/dev/null || grep '^Media=' "$rc") == *Glossy ]] || fail "$1: Media"
}
dpkg_do() {  # WHAT ARGS...: dpkg, its log shown when it fails
  local what=$1
  shift
  dpkg "$@" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "$what"; }
}
for release in "${releases[@]}"; do
  old_version=${release%%:*} commit=${release#*:}
  old="$work/old-$old_version"
  git -C "$src" cat-file -e "$commit^{commit}" 2>/dev/null || fail "$old_version: commit $commit is not in $src"
  mkdir -p "$old/src"
  git -C "$src" archive "$commit" | tar -x -C "$old/src"
  (cd "$old/src" && DEB_BUILD_OPTIONS=nocheck dpkg-buildpackage -us -uc -b >"$old/build.log" 2>&1) ||
    { tail -n 40 "$old/build.log"; fail "building $old_version"; }
  old_deb=$(ls "$old"/ovprintconf_"$old_version"*_*.deb)
  dpkg_do "purge before the upgrade from $old_version" --purge ovprintconf
  dpkg_do "installing $old_version" -i "$old_deb"
  dpkg_do "installing the driver" -i "$work/driver.deb"
  ovprintconf_tk201 -md Glossy -brit 7 || fail "$old_version: a change"
  cp "$rc" "$work/settings"
  dpkg_do "upgrading from $old_version" -i "$new_deb"
  expect_kept "$new_version"
  dpkg_do "downgrading to $old_version" -i "$old_deb"
  expect_kept "$old_version"
  dpkg_do "upgrading from $old_version again" -i "$new_deb"
  expect_kept "$new_version"
  dpkg_do "removing the driver" -r orvane-tk201-upgrade
  echo "upgrade from $old_version ($(git -C "$src" rev-parse --short "$commit")) and back: the model command, its links and the settings kept"
done

echo "-- tab completion from the package in new bash, zsh and fish shells"
dpkg_do "installing the driver" -i "$work/driver.deb"
bash "$src/tests/shells_complete.sh" "$work/shells" || fail "completion from the package"
dpkg_do "removing the driver" -r orvane-tk201-upgrade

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
