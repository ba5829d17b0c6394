#!/usr/bin/env bash
# Checks the README's two commands on a really fresh machine: a minimal
# Debian (apt and make only; bookworm unless RELEASE names another, such as
# trixie) in a chroot, where root clones this repository's HEAD under /root,
# which no other user can enter, as a newcomer working as root does, and
# runs the README's blocks up to its man page and completion (make demo
# among them) and then `make test`, installing what they need, and make demo
# and make test again from the release tarball unpacked in an empty
# directory; with --as-user, a user then does the same from a clone in their
# home (the tarball is root's alone). In the
# same chroot, the package is built with make package and its own tests
# (debian/tests) run with autopkgtest's null runner: installed without a
# driver, a driver package installed and removed (the trigger makes and
# removes the model's commands); then the upgrades from the 1.0.0 and 1.1.0
# packages and the downgrades back, and the tool is purged; the lintian gate
# fails a tag planted in that package. With --reproducible, outside
# it, two package builds of HEAD from clones in two directories, one with a
# driver under /opt/orvane and one without, one cloned and built under umask
# 022 and one under 077, must give the same binary and source package (the
# host is the same for every release: once is enough). Run as root; needs
# mmdebstrap, unshare and the Debian mirror.
# usage: fresh_debian_check.sh [--as-user] [--reproducible] [RELEASE [WORK_DIR]]
set -euo pipefail
repo=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)
as_user=0 reproducible=0
while [[ ${1:-} == --* ]]; do
  case $1 in
  --as-user) as_user=1 ;;
  --reproducible) reproducible=1 ;;
  *) echo "usage: $0 [--as-user] [--reproducible] [RELEASE [WORK_DIR]]" >&2; exit 2 ;;
  esac
  shift
done
release=${1:-bookworm}
work=${2:-/var/tmp/ovprintconf-fresh-$release}
root="$work/root"

# The chroot's directory is bind-mounted on itself first (and unmounted
# last): a root that is a mount point lets the tests inside make mount
# namespaces with private mounts (unshare --propagation private).
mounts=("$root/proc" "$root/sys" "$root/dev/pts" "$root/dev/shm" "$root/dev" "$root")
unmount_all() {
  local m
  for m in "${mounts[@]}"; do
    if mountpoint -q "$m" 2>/dev/null; then umount "$m" || umount -l "$m"; fi
  done
}
# Never remove the tree while anything is still mounted inside it: removing
# through a bind mount of /dev would delete the host's device nodes.
remove_tree() {
  unmount_all
  if [[ -d $root ]] && findmnt -rn -o TARGET | grep -q "^$root\(/\|$\)"; then
    echo "fresh_debian_check: $root still has mounts; left in place" >&2
    return 1
  fi
  rm -rf "$work"
}
trap remove_tree EXIT

remove_tree
mkdir -p "$work"
echo "== minimal Debian $release in $root"
mmdebstrap --quiet --variant=apt --include=make "$release" "$root"
# The host's name service, so that apt in the chroot reaches the mirror.
cp -L /etc/resolv.conf "$root/etc/resolv.conf"

echo "== clone of $(git -C "$repo" rev-parse --short HEAD)"
src=/root/ovprintconf
git clone --quiet --no-hardlinks "$repo" "$root$src"
chmod 700 "$root/root"

mount --bind "$root" "$root"
mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
# Shared memory, which Python's multiprocessing (ansible) needs as a user.
if mountpoint -q /dev/shm; then mount --bind /dev/shm "$root/dev/shm"; fi

# The README's blocks in order up to its man page and completion, make demo
# among them, on the machine its first block makes (before make test adds more).
echo "== the README's blocks, make demo to the man page"
chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 \
  bash -c "cd $src && scripts/readme_first_hour.sh" >"$work/demo.log" 2>&1 || { tail -n 60 "$work/demo.log"; exit 1; }
tail -n 3 "$work/demo.log"
echo "== make test"
chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 \
  OVPRINTCONF_SYSTEM_TESTS=0 bash -c "cd $src && make test" >"$work/test.log" 2>&1 || {
  grep -A 40 -e '\*\*\*Failed' -e '\*\*\*Timeout' "$work/test.log" || tail -n 100 "$work/test.log"
  exit 1
}
grep -E 'tests passed|tests failed' "$work/test.log"
# The release tarball of the same commit, unpacked in an empty directory,
# passes make demo and make test on its own (its install test is make
# install's; the package is built from the clone, below).
echo "== make demo and make test from the release tarball, unpacked in an empty directory"
chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 OVPRINTCONF_SYSTEM_TESTS=0 \
  bash -c "set -e; tarball=\$($src/scripts/make_dist.sh --no-check $src /root/dist); mkdir /root/unpacked
    tar -C /root/unpacked -xzf \"\$tarball\"; rm -rf /root/dist; cd /root/unpacked/ovprintconf-*; make demo; make test" \
  >"$work/tarball.log" 2>&1 || {
  grep -A 40 -e '\*\*\*Failed' -e '\*\*\*Timeout' "$work/tarball.log" || tail -n 100 "$work/tarball.log"
  exit 1
}
grep -E 'tests passed|tests failed' "$work/tarball.log"
rm -rf "$root/root/unpacked"

# A user who works in their home: once root has installed the packages,
# both commands work for them too (the tests that need root are skipped).
if ((as_user)); then
echo "== as a user, from a clone in their home: the README's blocks and make test"
# The minimal system has no useradd: the user is written in directly.
user=1000
echo "newcomer:x:$user:$user:newcomer:/home/newcomer:/bin/bash" >>"$root/etc/passwd"
echo "newcomer:x:$user:" >>"$root/etc/group"
mkdir -p "$root/home/newcomer"
git clone --quiet --no-hardlinks "$repo" "$root/home/newcomer/ovprintconf"
chown -R "$user:$user" "$root/home/newcomer"
chroot --userspec="$user:$user" --groups="$user" "$root" /usr/bin/env -i PATH=/usr/bin:/bin \
  HOME=/home/newcomer LC_ALL=C.UTF-8 OVPRINTCONF_SYSTEM_TESTS=0 bash -c 'cd ~/ovprintconf && scripts/readme_first_hour.sh && make test' >"$work/user.log" 2>&1 || {
  grep -A 40 -e '\*\*\*Failed' -e '\*\*\*Timeout' "$work/user.log" || tail -n 100 "$work/user.log"
  exit 1
}
grep -E 'tests passed|tests failed' "$work/user.log"
# What the user built is theirs: the package check that follows looks for
# anything of the package's name left on the system.
rm -rf "$root/home/newcomer/ovprintconf"
fi

echo "== the package, as a Debian user meets it"
cp "$(dirname "$0")/package_user_check.sh" "$root/tmp/package_user_check.sh"
chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 \
  bash /tmp/package_user_check.sh "$src" >"$work/package.log" 2>&1 || { tail -n 60 "$work/package.log"; exit 1; }
tail -n 6 "$work/package.log"
# The lintian gate on this release's lintian: it passes that package and
# fails a tag planted in it, whatever it lets pass.
echo "== the lintian gate fails a planted tag"
chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 bash -c "
  packages=$src/build/tests/install-test/deb
  compgen -G \"\$packages/*.changes\" >/dev/null || packages=$src/build-deb
  $src/scripts/lintian_gate_check.sh $src \"\$packages\"" >"$work/lintian.log" 2>&1 ||
  { tail -n 40 "$work/lintian.log"; exit 1; }
tail -n 1 "$work/lintian.log"

if ((reproducible)); then
# Without the unit tests, which make test and the package above have run:
# what is compared is what the package holds.
echo "== two package builds, two directories, with and without a driver, cloned and built under umask 022 and 077"
declare -A umask_of=([with]=022 [without]=077)
for side in with without; do
  (umask "${umask_of[$side]}" && git clone --quiet --no-hardlinks "$repo" "$work/clone-$side")
done
mkdir -p "$work/driver"
cp -r "$repo/examples/opt/orvane" "$work/driver/orvane"
# Each build sees its own /opt in a mount namespace of its own; the host's
# /opt is left as it is. The inner scripts take the work directory as $1.
# shellcheck disable=SC2016
unshare --mount --propagation private bash -c '
  mount -t tmpfs tmpfs /opt && mkdir /opt/orvane && mount --bind "$1/driver/orvane" /opt/orvane &&
  ls /opt/orvane/tk201/bin/inf/ovtk201func >/dev/null && umask 022 && DEB_BUILD_OPTIONS=nocheck make -C "$1/clone-with" package' _ "$work" \
  >"$work/with.log" 2>&1 || { tail -n 30 "$work/with.log"; exit 1; }
# shellcheck disable=SC2016
unshare --mount --propagation private bash -c '
  mount -t tmpfs tmpfs /opt && ! ls /opt/orvane 2>/dev/null && umask 077 && DEB_BUILD_OPTIONS=nocheck make -C "$1/clone-without" package' _ "$work" \
  >"$work/without.log" 2>&1 || { tail -n 30 "$work/without.log"; exit 1; }
# The binary package and the source package (its .dsc names the
# debian.tar.xz and the .orig.tar.gz by their checksums).
with=$(ls "$work"/clone-with/build-deb/ovprintconf_*.deb)
for f in "$work"/clone-with/build-deb/ovprintconf_*.{deb,dsc,debian.tar.xz,orig.tar.gz}; do
  cmp "$f" "$work/clone-without/build-deb/${f##*/}" || { echo "the two builds differ: ${f##*/}"; exit 1; }
done
echo "identical: $(basename "$with") $(sha256sum <"$with" | cut -c1-16), and the source package"
fi
echo "fresh Debian $release: the README's blocks, make test and the package pass$( ((as_user)) && echo ", as root and as a user")"
