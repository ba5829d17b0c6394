#!/usr/bin/env bash
# One trip to root: a user on a machine that lacks what the first hour
# needs runs make demo, which asks scripts/prereqs.sh as the Makefile does
# (build, then demo), and is shown one apt-get line, which names every
# package that make demo, the steps after it and make test need. The
# machine is this one with packages taken out of dpkg's database: a copy
# without them is mounted over it in a mount namespace of its own, and the
# script runs as the user nobody.
# usage: prereqs_test.sh SOURCE_DIR WORK_DIR
set -euo pipefail
src=$1 work=$2
if [[ $EUID != 0 ]] || ! command -v unshare >/dev/null || ! command -v setpriv >/dev/null; then
  echo "needs root, unshare and setpriv"
  exit 77
fi
rm -rf "$work"
mkdir -p "$work"
chmod 755 "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }
# nobody must read the script where it lies (root's clone may be out of reach).
cp "$src/scripts/prereqs.sh" "$work/prereqs.sh"
chmod 755 "$work/prereqs.sh"

# The packages each target names, as root would install them.
listed() { bash -c 'source <(sed -n "/^packages=()/,/^}\$/p" "$1"); shift; add_packages "$@";
  printf "%s\n" "${packages[@]}"' _ "$work/prereqs.sh" "$@" | sort -u; }

# case: which packages the machine lacks; what the user is shown.
#   none-built   nothing of the build, the demo's next steps or the tests
#   built        the build's packages are there, the rest is not
cases=(none-built built)
for case in "${cases[@]}"; do
  case $case in
  none-built) mapfile -t gone < <(listed build demo test) ;;
  built) mapfile -t gone < <(comm -23 <(listed build demo test) <(listed build)) ;;
  esac
  # What the first hour needs that this machine has: those the copy drops.
  mapfile -t gone < <(for p in "${gone[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" && echo "$p"; done)
  ((${#gone[@]})) || fail "$case: the machine has none of the packages to take out"
  awk -v gone=" ${gone[*]} " 'BEGIN { RS = ""; ORS = "\n\n" }
    { split($0, l, "\n"); sub(/^Package: /, "", l[1]); if (index(gone, " " l[1] " ") == 0) print }' \
    /var/lib/dpkg/status >"$work/status"
  # shellcheck disable=SC2016 # the inner shell expands them
  unshare --mount --propagation private bash -c '
    mount --bind "$1/status" /var/lib/dpkg/status
    cd "$1"
    as_nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups env -i PATH=/usr/bin:/bin "$@"; }
    # make demo: the build first (it stops there when that fails), then
    # what the steps after the demo need (it goes on without them).
    if as_nobody ./prereqs.sh build; then as_nobody ./prereqs.sh demo || true; fi' _ "$work" >"$work/out" 2>&1 || true
  lines=$(grep -c "as root, run:" "$work/out" || true)
  [[ $lines == 1 ]] || { cat "$work/out"; fail "$case: $lines apt-get lines, not one"; }
  line=$(sed -n 's/.*as root, run: //p' "$work/out")
  for p in "${gone[@]}"; do
    [[ " $line " == *" $p "* ]] || { cat "$work/out"; fail "$case: the line lacks $p"; }
  done
  echo "prereqs: $case: one apt-get line, with all ${#gone[@]} packages the first hour lacks"
done
