#!/usr/bin/env bash
# One upstream version (cmake/version.cmake) and its release date: the tool
# says it (--version here; the end-to-end tests read --json's), the man pages
# carry both, NEWS.md agrees, the Debian package's upstream version is it
# (the Debian revision is the package's own), and the Ansible collection
# needs a tool version that exists. A development version names its commit
# in its build part, and sorts between the releases around it. And a
# release is a fixed point: this commit keeps the rule; in a scratch history
# a commit after a release that still carries the release's version is
# refused, by the check and by make dist, until it moves on to the next
# ~dev version, a shallow clone cannot pass a release, and two commits
# never share a version, in a clone or in their tarballs; in this
# repository's own history each release is known by the commit that made it.
# usage: version_test.sh SOURCE_DIR VERSION RELEASE_DATE TOOL MAN_DIR
set -euo pipefail
src=$1 version=$2 date=$3 tool=$4 man=$5
fail() { echo "FAIL: $*" >&2; exit 1; }
released() { [[ $1 != *~* ]]; }

[[ $("$tool" --version | head -n 1) == "ovprintconf $version" ]] || fail "--version says $("$tool" --version)"
# The build part of a development version: the commit's time (UTC) and hash,
# from the history or, in an unpacked tarball, from what make dist wrote.
commit_of() {  # DIR: "TIME HASH" of the tree's commit; nothing where it has none
  if [[ -f $1/cmake/tarball-commit.txt ]]; then cat "$1/cmake/tarball-commit.txt"
  elif [[ -e $1/.git ]]; then TZ=UTC git -C "$1" log -1 --date=format-local:%Y%m%d%H%M%S --format='%cd %H'; fi
}
build_part() { local c; c=$(commit_of "$1"); echo "${c%% *}.g$(cut -c1-10 <<<"${c#* }")"; }
if [[ -z $(commit_of "$src") ]]; then
  echo "not checked: the version's build part ($src is neither a clone nor a release tarball)"
elif ! released "$version"; then
  [[ $version =~ ^[0-9]+(\.[0-9]+)*~dev\+[0-9]{14}\.g[0-9a-f]{10}$ ]] || fail "$version is no ~dev version with a build part"
  [[ ${version#*+} == "$(build_part "$src")" ]] || fail "$version does not name this tree's commit, $(commit_of "$src")"
fi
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
  # The build part is the package build's to add (scripts/build_package.sh).
  [[ ${BASH_REMATCH[1]} == "${version%%+*}" ]] || fail "the package's upstream version ${BASH_REMATCH[1]} is not ${version%%+*}"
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

# The collection: galaxy.yml's version is its changelog's newest release;
# it needs a tool version that exists, no newer than this one, and its
# release notes say so; a release of the tool releases it too (no fragment
# waits, and it did not change since its version last moved).
coll="$src/ansible/ansible_collections/ovprintconf/printer"
collection_release() { python3 "$src/scripts/collection_release.py" "$@"; }
collection_release check "$coll" >/dev/null || fail "the collection's version and its changelog disagree"
needed=$(sed -n 's/^MINIMUM_TOOL_VERSION = "\(.*\)"$/\1/p' "$coll/plugins/module_utils/ovprintconf.py")
[[ -n $needed ]] || fail "the collection names no tool version it needs"
grep -q "^## $needed " "$src/NEWS.md" || fail "the collection needs ovprintconf $needed, which NEWS.md does not know"
[[ $(printf '%s\n' "$needed" "${version%%~*}" | sort -V | tail -n 1) == "${version%%~*}" ]] ||
  fail "the collection needs ovprintconf $needed, newer than this one, $version"
# Right after a release no fragment waits: the glob may match nothing.
notes=$(shopt -s nullglob; cat "$coll/changelogs/changelog.yaml" "$coll"/changelogs/fragments/*.y*ml | tr -s ' \n' '  ')
[[ $notes == *"ovprintconf $needed or later"* ]] || fail "the collection's release notes never say it needs ovprintconf $needed or later"
if released "$version"; then
  if [[ -e $src/.git && ! -f $src/cmake/tarball-commit.txt ]]; then
    collection_release released "$coll" >/dev/null || fail "release $version leaves the collection unreleased"
  else
    echo "not checked: that the collection is released with $version ($src has no history)"
  fi
fi
# The same on a history of its own: changed without moving, refused; with a
# fragment waiting, refused; released by the script, it passes.
crepo=$(mktemp -d)
mkdir -p "$crepo/c/changelogs/fragments" "$crepo/c/plugins"
cp "$coll/galaxy.yml" "$coll/CHANGELOG.rst" "$crepo/c/"
cp "$coll/changelogs/changelog.yaml" "$coll/changelogs/config.yaml" "$crepo/c/changelogs/"
echo "one" >"$crepo/c/plugins/module.py"
refused_with() {  # TEXT COMMAND...: COMMAND fails and says TEXT
  local text=$1
  shift
  ! "$@" 2>"$crepo/err" >/dev/null && grep -qF -- "$text" "$crepo/err"
}
ccommit() { git -C "$crepo" add -A && git -C "$crepo" -c user.name=test -c user.email=test@localhost commit -qm "$1"; }
git -C "$crepo" init -q
ccommit "the collection as released"
collection_release released "$crepo/c" >/dev/null 2>&1 || fail "a collection as released is refused"
echo "two" >"$crepo/c/plugins/module.py"
ccommit "a change of the module"
refused_with "its version did not move" collection_release released "$crepo/c" ||
  fail "a collection changed since its release passed: $(cat "$crepo/err")"
printf 'minor_changes:\n  - module - does two.\n' >"$crepo/c/changelogs/fragments/two.yml"
ccommit "its fragment"
refused_with "fragments wait" collection_release released "$crepo/c" ||
  fail "a collection with a fragment waiting passed: $(cat "$crepo/err")"
was=$(collection_release check "$crepo/c")
now=$(collection_release release "$crepo/c" --date 2027-01-06 --summary "Two.") || fail "the collection's release failed"
[[ $now != "$was" && $(printf '%s\n' "$was" "$now" | sort -V | tail -n 1) == "$now" ]] || fail "released $was as $now"
ccommit "release the collection"
[[ $(collection_release released "$crepo/c") == "$now" ]] || fail "the released collection is refused"
grep -q "^v$now\$" "$crepo/c/CHANGELOG.rst" || fail "CHANGELOG.rst lacks v$now"
grep -qF -- "- module - does two." "$crepo/c/CHANGELOG.rst" || fail "CHANGELOG.rst lacks the release's change"
rm -rf "$crepo"

# dpkg's order: a development version after the last release and before
# the release it leads to.
if command -v dpkg >/dev/null && ! released "$version"; then
  dpkg --compare-versions "$last" lt "$version" || fail "dpkg sorts $version before $last"
  dpkg --compare-versions "$version" lt "${version%%~*}" || fail "dpkg sorts $version after ${version%%~*}"
fi

# This tree keeps the rule.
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
  # A minute apart, as a history's commits are.
  ((++commits))
  GIT_COMMITTER_DATE="@$((1798761600 + commits * 60)) +0000" \
    git -C "$repo" -c user.name=test -c user.email=test@localhost commit -qm "$3"
}
commits=0
check() { "$repo/scripts/version_check.sh" "$repo" 2>"$scratch/err"; }
passes() {  # VERSION WHAT: the check passes on the repository and prints VERSION
  local out
  out=$(check) || fail "$2: the check failed: $(cat "$scratch/err")"
  [[ $out == "$1" ]] || fail "$2: the check says $out, not $1"
}
refuses() {  # DIR TEXT WHAT: the check refuses DIR, printing nothing, and says TEXT
  local status=0 out
  out=$("$repo/scripts/version_check.sh" "$1" 2>"$scratch/err") || status=$?
  [[ $status == 1 && -z $out ]] || fail "$3: the check passed: $status $out"
  grep -qF -- "$2" "$scratch/err" || fail "$3: the check said: $(cat "$scratch/err")"
}
dist_refuses() {  # DIR WHAT: make dist packs nothing from DIR
  local status=0
  rm -rf "$scratch/dist"
  "$src/scripts/make_dist.sh" --no-check "$1" "$scratch/dist" >"$scratch/out" 2>&1 || status=$?
  if [[ $status != 1 ]] || compgen -G "$scratch/dist/*.tar.gz" >/dev/null; then
    fail "$2: make dist packed it: $status: $(cat "$scratch/out")"
  fi
}
dev_version() { "$repo/scripts/version_check.sh" "$repo" 2>/dev/null; }
commit 1.1.1 "" "work towards the next release"
first=$(dev_version)
[[ $first == "1.1.1~dev+$(build_part "$repo")" ]] || fail "before the release the version is $first"
# Two commits: two versions, the later one after.
commit 1.1.1 "" "more work towards it"
second=$(dev_version)
[[ $second != "$first" ]] || fail "two commits share the version $first"
if command -v dpkg >/dev/null; then
  dpkg --compare-versions "$first" lt "$second" || fail "dpkg sorts $second before $first"
fi
# The tarball of a development commit says its version unpacked, with no
# history: in its name, and to cmake/version.cmake.
tarball=$("$src/scripts/make_dist.sh" --no-check "$repo" "$scratch/dist" 2>/dev/null)
[[ $tarball == */ovprintconf-$second.tar.gz ]] || fail "make dist of $second made $tarball"
mkdir "$scratch/unpacked"
tar -C "$scratch/unpacked" -xzf "$tarball"
[[ $(cmake -P "$scratch/unpacked/ovprintconf-$second/cmake/version.cmake") == "$second" ]] ||
  fail "the unpacked tarball of $second says $(cmake -P "$scratch/unpacked/ovprintconf-$second/cmake/version.cmake")"
rm -rf "$scratch/dist" "$scratch/unpacked"

commit 1.2.0 2027-01-03 "release 1.2.0"
release=$(git -C "$repo" rev-parse --short=7 HEAD)
passes 1.2.0 "the release commit"
# A clone that cannot show the history refuses even the release commit,
# and says how to get it; with the history fetched, it passes.
git clone -q --depth 1 "file://$repo" "$scratch/shallow"
refuses "$scratch/shallow" "git fetch --unshallow" "a shallow clone of the release"
dist_refuses "$scratch/shallow" "a shallow clone of the release"
commit 1.2.0 2027-01-03 "a fix after the release"
refuses "$repo" "1.2.0 was released by $release (release 1.2.0)" "a commit after the release that carries 1.2.0"
dist_refuses "$repo" "a commit after the release"
git -C "$scratch/shallow" fetch -q --depth 1 origin
git -C "$scratch/shallow" reset -q --hard FETCH_HEAD
refuses "$scratch/shallow" "git fetch --unshallow" "a shallow clone of the commit after the release"
git -C "$scratch/shallow" fetch -q --unshallow
refuses "$scratch/shallow" "1.2.0 was released by $release (release 1.2.0)" "the same clone with its history"
# Nor does a tree without history or tarball commit pass a release.
git -C "$repo" archive --prefix=exported/ HEAD | tar -C "$scratch" -x
refuses "$scratch/exported" "no history" "an export of the release without its history"
commit 1.2.1 "" "the version moves on"
passes "1.2.1~dev+$(build_part "$repo")" "after the release, moved on"

# This repository's releases, by the commits that made them: a commit on
# top of this history that sets a release's version back is refused,
# naming that commit (1.0.0 and 1.1.0 were carried by commits before and
# after them as well).
if git -C "$src" cat-file -e 0657fcefd83f9b185c8880e2a5b895a2aabd20c4 2>/dev/null &&
  [[ $(git -C "$src" rev-parse --is-shallow-repository) == false ]]; then
  git clone -q --no-checkout "$src" "$scratch/history"
  git -C "$scratch/history" checkout -q "$(git -C "$src" rev-parse HEAD)"
  for case in "1.0.0 2026-12-17 8020974" "1.1.0 2027-01-02 80347f0" "1.2.0 2027-01-03 0657fce"; do
    read -r was on by <<<"$case"
    sed -i -E -e "s/^set\(OVPRINTCONF_BASE_VERSION .*\)$/set(OVPRINTCONF_BASE_VERSION $was)/" \
      -e "s/^set\(OVPRINTCONF_RELEASED .*\)$/set(OVPRINTCONF_RELEASED \"$on\")/" "$scratch/history/cmake/version.cmake"
    git -C "$scratch/history" -c user.name=test -c user.email=test@localhost commit -qam "$was again"
    refuses "$scratch/history" "$was was released by $by (" "$was set again on this history"
    git -C "$scratch/history" reset -q --hard HEAD~1
  done
else
  echo "not checked: the commits that made this repository's releases ($src has not their history)"
fi
echo "one version: $version of $date; a commit after a release does not carry its version, a shallow clone cannot pass one"
