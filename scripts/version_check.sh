#!/usr/bin/env bash
# A release is a fixed point: the version without the ~dev mark belongs to
# the one commit that released it. Prints the version of SOURCE_DIR (as
# cmake/version.cmake says it) when it passes. A development version
# (1.2.1~dev+TIME.gHASH) always passes: its build part names its commit. A
# release passes only where the history proves it new: in a full clone, no
# commit before HEAD carried it; else it is refused, naming the commit that
# released it. A shallow clone cannot prove it (refused, with how to get the
# history); an unpacked release tarball passes as the commit make dist made
# it from (cmake/tarball-commit.txt), which was proved then; a tree with
# neither history nor that file is refused.
# usage: version_check.sh SOURCE_DIR
set -euo pipefail
src=$(cd "$1" && pwd)
version=$(cmake -P "$src/cmake/version.cmake")
[[ -n $version ]] || { echo "version_check: no version in $src/cmake/version.cmake" >&2; exit 1; }
# The version is printed only when it passes, so that no caller takes it
# from a failed check.
passed() { echo "$version"; exit 0; }
refused() { echo "version_check: $*" >&2; exit 1; }
[[ $version == *~* ]] && passed
if [[ -f $src/cmake/tarball-commit.txt ]]; then
  read -r _ commit _ <"$src/cmake/tarball-commit.txt"
  echo "version_check: $src is the release tarball of commit ${commit:0:10}, checked when it was made" >&2
  passed
fi
if ! git -C "$src" rev-parse --verify -q HEAD >/dev/null 2>&1 ||
  [[ $(git -C "$src" rev-parse --show-toplevel) != "$src" ]]; then
  refused "$src has no history (no clone) and is no release tarball of make dist: whether $version" \
    "is new cannot be shown; build a release from a clone with its whole history"
fi
if [[ $(git -C "$src" rev-parse --is-shallow-repository) != false ]]; then
  refused "$src is a shallow clone: its history cannot show that no earlier commit carried $version;" \
    "get the whole history with 'git fetch --unshallow' (or clone without --depth) and run it again"
fi

# The releases from before the release date existed, by the commits that
# made them: their version was carried, unmarked, by commits before and
# after them as well.
declare -A made_by=([1.0.0]=8020974ed33b407adf4149d423843d8970c1ce60 [1.1.0]=80347f089212c9722295c7ee8d39eff0f89953a8)

# The version a commit carried: its cmake/version.cmake, run as the build
# runs it, or before that file, the number in CMakeLists.txt's project().
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
carried() {
  if git -C "$src" show "$1:cmake/version.cmake" >"$scratch/version.cmake" 2>/dev/null; then
    cmake -P "$scratch/version.cmake"
  else
    git -C "$src" show "$1:CMakeLists.txt" 2>/dev/null | sed -n 's/^project(ovprintconf VERSION \([0-9.]*\) .*/\1/p'
  fi
}
head=$(git -C "$src" rev-parse HEAD)
# Which commit released the version: the one recorded above, or else the
# first commit that carried it (with its date: a release sets it). Only
# the commits that changed what the version is read from can carry a new
# one; the others carry their parent's.
release=''
if [[ -n ${made_by[$version]:-} ]] && git -C "$src" merge-base --is-ancestor "${made_by[$version]}" HEAD 2>/dev/null; then
  release=${made_by[$version]}
else
  while read -r commit; do
    if [[ $(carried "$commit") == "$version" ]]; then
      release=$commit
      break
    fi
  done < <(git -C "$src" rev-list --reverse --topo-order HEAD -- cmake/version.cmake CMakeLists.txt)
fi
if [[ -n $release && $release != "$head" ]]; then
  refused "$version was released by $(git -C "$src" log -1 --format='%h (%s)' --abbrev=7 "$release");" \
    "this later commit must carry the next version with the ~dev mark (see docs/releasing.md)"
fi
passed
