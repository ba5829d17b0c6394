#!/usr/bin/env bash
# A release is a fixed point: the version without the ~dev mark belongs to
# the one commit that released it. Prints the version of SOURCE_DIR (as
# cmake/version.cmake says it); in a clone, fails if the version is a
# release and an earlier commit already carried it, that is if this is a
# commit after the release that was not moved on to the next ~dev version.
# Commits from before the mark existed (cmake/version.cmake) carried their
# version unmarked, as releases did then. Outside a clone (an unpacked
# release tarball) there is no history to compare with, and it says so on
# standard error.
# usage: version_check.sh SOURCE_DIR
set -euo pipefail
src=$(cd "$1" && pwd)
version=$(cmake -P "$src/cmake/version.cmake")
[[ -n $version ]] || { echo "version_check: no version in $src/cmake/version.cmake" >&2; exit 1; }
# The version is printed only when it passes, so that no caller takes it
# from a failed check.
passed() { echo "$version"; exit 0; }
[[ $version == *~* ]] && passed
if ! git -C "$src" rev-parse --verify -q HEAD >/dev/null 2>&1 ||
  [[ $(git -C "$src" rev-parse --show-toplevel) != "$src" ]]; then
  echo "version_check: $src is no clone: which commit released $version is not checked" >&2
  passed
fi
if [[ $(git -C "$src" rev-parse --is-shallow-repository) != false ]]; then
  echo "version_check: $src is a shallow clone: which commit released $version is not checked" >&2
  passed
fi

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
# Only the commits that changed what the version is read from can carry a
# new one; the others carry their parent's. HEAD itself may be the release.
head=$(git -C "$src" rev-parse HEAD)
while read -r commit; do
  [[ $commit == "$head" ]] && continue
  if [[ $(carried "$commit") == "$version" ]]; then
    echo "version_check: $version was released by $(git -C "$src" log -1 --format='%h (%s)' "$commit");" \
      "this later commit must carry the next version with the ~dev mark (see docs/releasing.md)" >&2
    exit 1
  fi
done < <(git -C "$src" rev-list HEAD -- cmake/version.cmake CMakeLists.txt)
passed
