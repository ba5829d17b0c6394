#!/usr/bin/env bash
# make package: the Debian package, built the Debian way (dpkg-buildpackage
# -us -uc, source and binary) from a copy of the tracked files, so that its
# outputs land in OUT_DIR and not beside the repository; the copy must stay
# clean. Reproducible: SOURCE_DATE_EPOCH
# comes from debian/changelog, and no step reads the build machine's driver
# root. Prints the package's path.
# usage: build_package.sh SOURCE_DIR OUT_DIR
set -euo pipefail
src=$(cd "$1" && pwd) out=$2
version=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)
tree="$out/ovprintconf-$version"
rm -rf "$out"
mkdir -p "$tree"
out=$(cd "$out" && pwd)
if git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git -C "$src" ls-files -z | (cd "$src" && xargs -0 cp --parents -t "$tree")
else
  # An unpacked source tree: everything but build trees.
  (cd "$src" && find . -mindepth 1 -maxdepth 1 ! -name 'build*' ! -name '.git' -exec cp -r -t "$tree" {} +)
fi
# The copy is a repository of its own, so that what the build leaves in it
# shows: a packager's clone must stay clean (.gitignore covers the outputs).
git -C "$tree" init -q
git -C "$tree" add -A
git -C "$tree" -c user.name=build -c user.email=build@localhost commit -qm "the tree built"
# Source and binary: the source package is linted too.
(cd "$tree" && dpkg-buildpackage -us -uc >"$out/build.log" 2>&1) || { tail -n 50 "$out/build.log"; exit 1; }
dirty=$(git -C "$tree" status --porcelain --ignored=no)
[[ -z $dirty ]] || { echo "dpkg-buildpackage left the tree dirty:"; echo "$dirty"; exit 1; } >&2
ls "$out"/ovprintconf_"$version"_*.deb
