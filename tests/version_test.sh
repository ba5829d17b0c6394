#!/usr/bin/env bash
# One upstream version (cmake/version.cmake) and its release date: the tool
# says it (--version here; the end-to-end tests read --json's), the man pages
# carry both, NEWS.md agrees, the Debian package's upstream version is it
# (the Debian revision is the package's own), and the Ansible collection
# needs a tool version that exists. And a release is a fixed point: this
# commit keeps the rule, and in a scratch history a commit after a release
# that still carries the release's version is refused, by the check and by
# make dist, until it moves on to the next ~dev version.
# usage: version_test.sh SOURCE_DIR VERSION RELEASE_DATE TOOL MAN_DIR
set -euo pipefail
src=$1 version=$2 date=$3 tool=$4 man=$5
fail() { echo "FAIL: $*" >&2; exit 1; }
released() { [[ $1 != *~* ]]; }

[[ $("$tool" --version | head -n 1) == "ovprintconf $version" ]] || fail "--version says $("$tool" --version)"
for page in ovprintconf.1 update-ovprintconf-models.8; do
  head -n 1 "$man/$page" | grep -qF "\"$date\" \"ovprintconf $version\"" ||
    fail "$page: $(head -n 1 "$man/$page")"
done

# NEWS.md: a release's entry is its newest, dated as the release; between
# releases the newest dated entry is the last release, older than this one.
newest=$(grep -m 1 '^## ' "$src/NEWS.md")
last=$(sed -n -E 's/^## ([0-9][^ ]*) \([0-9]{4}-[0-9]{2}-[0-9]{2}\)$/\1/p' "$src/NEWS.md" | head -n 1)
if released "$version"; then
  [[ $newest == "## $version ($date)" ]] || fail "NEWS.md's newest entry is '$newest', not '## $version ($date)'"
else
  base=${version%%~*}
  [[ -n $last && $last != "$base" && $(printf '%s\n' "$last" "$base" | sort -V | tail -n 1) == "$base" ]] ||
    fail "$version is not after NEWS.md's last release, ${last:-none}"
fi

# The package: a Debian revision on the upstream version, from a tarball;
# UNRELEASED exactly while the version is marked.
if [[ -d $src/debian ]]; then
  changelog=$(head -n 1 "$src/debian/changelog")
  [[ $changelog =~ ^ovprintconf\ \(([0-9.]+(~dev)?)-([0-9]+)\)\ ([A-Za-z-]+)\; ]] ||
    fail "debian/changelog's first line names no upstream version and revision: $changelog"
  [[ ${BASH_REMATCH[1]} == "$version" ]] || fail "the package's upstream version ${BASH_REMATCH[1]} is not $version"
  distribution=${BASH_REMATCH[4]}
  if released "$version"; then
    [[ $distribution != UNRELEASED ]] || fail "release $version: debian/changelog still says UNRELEASED"
  else
    [[ $distribution == UNRELEASED ]] || fail "$version is no release; debian/changelog says $distribution"
  fi
  [[ $(cat "$src/debian/source/format") == "3.0 (quilt)" ]] || fail "the source format is not 3.0 (quilt)"
else
  echo "not checked: the Debian package's version ($src has no debian/, which a release tarball leaves out)"
fi

# The collection needs a tool version that exists, and says which.
coll="$src/ansible/ansible_collections/ovprintconf/printer"
needed=$(sed -n 's/^MINIMUM_TOOL_VERSION = "\(.*\)"$/\1/p' "$coll/plugins/module_utils/ovprintconf.py")
[[ -n $needed ]] || fail "the collection names no tool version it needs"
grep -q "^## $needed " "$src/NEWS.md" || fail "the collection needs ovprintconf $needed, which NEWS.md does not know"

# This tree keeps the rule (in a clone; an unpacked tarball has no history).
have=$("$src/scripts/version_check.sh" "$src") || fail "version_check.sh refuses $src"
[[ $have == "$version" ]] || fail "version_check.sh on $src says $have"

# The rule on a history of its own: the commit before a release, the
# release, a commit after it that forgot to move the version, and the fix.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
repo="$scratch/repo"
mkdir -p "$repo/cmake" "$repo/scripts"
cp "$src/scripts/version_check.sh" "$repo/scripts/"
git -C "$repo" init -q
commit() {  # BASE RELEASED MESSAGE: cmake/version.cmake set so, and a change beside it
  sed -E -e "s/^set\(OVPRINTCONF_BASE_VERSION .*\)$/set(OVPRINTCONF_BASE_VERSION $1)/" \
    -e "s/^set\(OVPRINTCONF_RELEASED .*\)$/set(OVPRINTCONF_RELEASED \"$2\")/" \
    "$src/cmake/version.cmake" >"$repo/cmake/version.cmake"
  echo "$3" >>"$repo/work"
  git -C "$repo" add -A
  git -C "$repo" -c user.name=test -c user.email=test@localhost commit -qm "$3"
}
check() { "$repo/scripts/version_check.sh" "$repo" 2>"$scratch/err"; }
passes() {  # VERSION WHAT: the check passes on the repository and prints VERSION
  local out
  out=$(check) || fail "$2: the check failed: $(cat "$scratch/err")"
  [[ $out == "$1" ]] || fail "$2: the check says $out, not $1"
}
commit 1.1.1 "" "work towards the next release"
passes 1.1.1~dev "before the release"
commit 1.2.0 2027-01-03 "release 1.2.0"
release=$(git -C "$repo" rev-parse --short HEAD)
passes 1.2.0 "the release commit"
commit 1.2.0 2027-01-03 "a fix after the release"
status=0
out=$(check) || status=$?
[[ $status == 1 && -z $out ]] || fail "a commit after the release that carries 1.2.0 passed the check: $status $out"
grep -qF "1.2.0 was released by $release (release 1.2.0)" "$scratch/err" || fail "the check said: $(cat "$scratch/err")"
status=0
"$src/scripts/make_dist.sh" --no-check "$repo" "$scratch/dist" >"$scratch/out" 2>&1 || status=$?
if [[ $status != 1 ]] || compgen -G "$scratch/dist/*.tar.gz" >/dev/null; then
  fail "make dist after the release packed 1.2.0: $status: $(cat "$scratch/out")"
fi
commit 1.2.1 "" "the version moves on"
passes 1.2.1~dev "after the release, moved on"
echo "one version: $version of $date; a commit after a release does not carry its version"
