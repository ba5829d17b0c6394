#!/usr/bin/env bash
# Checks the README's two commands on a really fresh machine: a minimal
# Debian 12 (apt and make only) in a chroot, where a clone of this
# repository's HEAD runs `make demo` and then `make test`, installing what
# they need. Run as root; needs mmdebstrap and the Debian mirror.
# usage: fresh_debian_check.sh [WORK_DIR]
set -euo pipefail
repo=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)
work=${1:-/var/tmp/ovprintconf-fresh}
root="$work/root"

mounts=("$root/proc" "$root/sys" "$root/dev/pts" "$root/dev")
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
echo "== minimal Debian 12 in $root"
mmdebstrap --quiet --variant=apt --include=make bookworm "$root"
# The host's name service, so that apt in the chroot reaches the mirror.
cp -L /etc/resolv.conf "$root/etc/resolv.conf"

echo "== clone of $(git -C "$repo" rev-parse --short HEAD)"
git clone --quiet --no-hardlinks "$repo" "$root/src"

mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"

echo "== make demo"
chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 \
  bash -c 'cd /src && make demo' >"$work/demo.log" 2>&1 || { cat "$work/demo.log"; exit 1; }
tail -n 5 "$work/demo.log"
echo "== make test"
chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 \
  bash -c 'cd /src && make test' >"$work/test.log" 2>&1 || { tail -n 100 "$work/test.log"; exit 1; }
grep -E 'tests passed|tests failed' "$work/test.log"
echo "fresh Debian 12: make demo and make test pass"
