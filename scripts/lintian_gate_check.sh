#!/usr/bin/env bash
# The lintian gate (make package-lint) checks what it is given, whatever it
# lets pass: on a copy of a built package's outputs with a tag planted in
# its .changes (an Urgency lintian does not know: bad-urgency-in-changes-file),
# the gate fails and names that tag, as this machine decides what it lets
# pass and as each other machine would: the Makefile's two reasons
# (LINTIAN_KNOWS: lintian knows the Standards-Version, as Debian 13's does;
# DEV_CHANGES: a development build) set each way, so that nothing, one tag
# or both are let pass; on the package as built it passes.
# fresh_debian_check.sh runs it on Debian 12 and 13.
# usage: lintian_gate_check.sh SOURCE_DIR PACKAGE_DIR
set -euo pipefail
src=$1 packages=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
lint() {  # DIR [MAKE ARGS]: the gate's status; its output in $work/out
  local dir=$1 status=0
  shift
  make --no-print-directory -C "$src" package-lint PACKAGE_DIR="$dir" "$@" >"$work/out" 2>&1 || status=$?
  return "$status"
}
lint "$packages" || { cat "$work/out"; fail "the gate fails the package as built"; }
# The outputs without the unpacked tree: the .changes names them all.
mkdir "$work/planted"
find "$packages" -maxdepth 1 -type f -exec cp -t "$work/planted" {} +
changes=$(ls "$work"/planted/*.changes)
grep -q '^Urgency: ' "$changes" || fail "$changes has no Urgency field to plant a tag in"
sed -i 's/^Urgency: .*/Urgency: planted/' "$changes"
# LINTIAN_KNOWS=yes with DEV_CHANGES empty is Debian 13's release: nothing
# let pass.
for reasons in computed 'LINTIAN_KNOWS=yes DEV_CHANGES=' 'LINTIAN_KNOWS= DEV_CHANGES=yes' \
  'LINTIAN_KNOWS=yes DEV_CHANGES=yes' 'LINTIAN_KNOWS= DEV_CHANGES='; do
  args=()
  [[ $reasons == computed ]] || read -r -a args <<<"$reasons"
  ! lint "$work/planted" "${args[@]}" || { cat "$work/out"; fail "a planted tag passed the gate ($reasons)"; }
  grep -q 'bad-urgency-in-changes-file' "$work/out" ||
    { cat "$work/out"; fail "the gate failed without naming the planted tag ($reasons)"; }
done
echo "lintian gate: passes the package, fails a planted tag whatever it lets pass"
