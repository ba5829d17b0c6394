#!/usr/bin/env bash
# make package: the Debian package, built the Debian way (dpkg-buildpackage
# -us -uc, source and binary) from the release tarball that make dist makes,
# as its .orig.tar.gz, with debian/ of the tracked files beside it; the
# outputs land in OUT_DIR and not beside the repository, and the tree built
# must stay clean. Reproducible: SOURCE_DATE_EPOCH comes from
# debian/changelog, no step reads the build machine's driver root, and the
# source package is the same whatever the builder's umask (the modes of the
# tree built are git's: 755 for directories and executables, 644 else).
# Says each step as it starts; prints the package's path.
# usage: build_package.sh SOURCE_DIR OUT_DIR
set -euo pipefail
# What the build itself writes (debian.tar.xz is packed from the tree's modes).
umask 022
src=$(cd "$1" && pwd) out=$2
[[ -f $src/debian/changelog ]] ||
  { echo "make package: $src has no debian/: the package is built from a clone of the repository" >&2; exit 1; }
version=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)
upstream=${version%-*} revision=${version##*-}
rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)
step() { echo "make package: $*" >&2; }

step "the release tarball (make dist)"
tarball=$("$src/scripts/make_dist.sh" --no-check "$src" "$out/dist")
# A development version's package carries the tarball's build part, its
# commit: debian/changelog says 1.2.1~dev-1, the package is
# 1.2.1~dev+20270105030112.ga9c66dd0f1-1, so that no two commits' packages
# share a version and dpkg upgrades each by a later one.
made=${tarball##*/ovprintconf-}
made=${made%.tar.gz}
[[ $made == "$upstream" || ($upstream == *~dev && $made == "$upstream"+*) ]] ||
  { echo "debian/changelog says $upstream, the project's version is another: $tarball" >&2; exit 1; }
upstream=$made version=$made-$revision
tree="$out/ovprintconf-$upstream"
mv "$tarball" "$out/ovprintconf_$upstream.orig.tar.gz"
rmdir "$out/dist"
tar -C "$out" -xzf "$out/ovprintconf_$upstream.orig.tar.gz"
(cd "$src" && git ls-files -z debian) | (cd "$src" && xargs -0 cp --parents -t "$tree")
sed -i "1s/^ovprintconf ([^)]*)/ovprintconf ($version)/" "$tree/debian/changelog"
# The clone's modes and tar's as a user follow the umask they were made
# under (077: 0600 and 0700); the source package would carry them.
chmod -R u=rwX,go=rX "$tree"
# The tree is a repository of its own, so that what the build leaves in it
# shows: a packager's tree must stay clean (.gitignore covers the outputs).
git -C "$tree" init -q
git -C "$tree" add -A
git -C "$tree" -c user.name=build -c user.email=build@localhost commit -qm "the tree built"

step "dpkg-buildpackage -us -uc in $tree (log: $out/build.log)"
(cd "$tree" && dpkg-buildpackage -us -uc >"$out/build.log" 2>&1) || { tail -n 50 "$out/build.log"; exit 1; }
dirty=$(git -C "$tree" status --porcelain --ignored=no)
[[ -z $dirty ]] || { echo "dpkg-buildpackage left the tree dirty:"; echo "$dirty"; exit 1; } >&2
ls "$out"/ovprintconf_"$version"_*.deb
