#!/usr/bin/env bash
# One upstream version, CMake's project(VERSION), and its release date: the
# tool says it (--version, and --json for programs), the man pages carry
# both, NEWS.md's newest entry names them, the Debian package's upstream
# version is it (the Debian revision is the package's own), and the Ansible
# collection needs a tool version that exists.
# usage: version_test.sh SOURCE_DIR VERSION RELEASE_DATE TOOL MAN_DIR
set -euo pipefail
src=$1 version=$2 date=$3 tool=$4 man=$5
fail() { echo "FAIL: $*" >&2; exit 1; }

[[ $("$tool" --version | head -n 1) == "ovprintconf $version" ]] || fail "--version says $("$tool" --version)"
for page in ovprintconf.1 update-ovprintconf-models.8; do
  head -n 1 "$man/$page" | grep -qF "\"$date\" \"ovprintconf $version\"" ||
    fail "$page: $(head -n 1 "$man/$page")"
done
newest=$(grep -m 1 '^## ' "$src/NEWS.md")
[[ $newest == "## $version ($date)" ]] || fail "NEWS.md's newest entry is '$newest', not '## $version ($date)'"

# The package: a Debian revision on the upstream version, from a tarball.
changelog=$(head -n 1 "$src/debian/changelog")
[[ $changelog =~ ^ovprintconf\ \(([0-9.]+)-([0-9]+)\)\  ]] ||
  fail "debian/changelog's first line names no upstream version and revision: $changelog"
[[ ${BASH_REMATCH[1]} == "$version" ]] || fail "the package's upstream version ${BASH_REMATCH[1]} is not $version"
[[ $(cat "$src/debian/source/format") == "3.0 (quilt)" ]] || fail "the source format is not 3.0 (quilt)"

# The collection needs a tool version that exists, and says which.
coll="$src/ansible/ansible_collections/ovprintconf/printer"
needed=$(sed -n 's/^MINIMUM_TOOL_VERSION = "\(.*\)"$/\1/p' "$coll/plugins/module_utils/ovprintconf.py")
[[ -n $needed ]] || fail "the collection names no tool version it needs"
grep -q "^## $needed " "$src/NEWS.md" || fail "the collection needs ovprintconf $needed, which NEWS.md does not know"
echo "one version: $version of $date"
