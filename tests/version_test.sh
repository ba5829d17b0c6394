#!/usr/bin/env bash
# The version has one source, debian/changelog: a bumped changelog gives a
# tool that says the new version, and a first line that does not name one
# stops the configure.
# usage: version_test.sh SOURCE_DIR WORK_DIR
set -euo pipefail
src=$1 work=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work/src"
# The tracked files, as a packager's tree holds them.
(cd "$src" && git ls-files -z) | (cd "$src" && xargs -0 cp --parents -t "$work/src")
sed -i '1s/^ovprintconf ([^)]*)/ovprintconf (9.8.7-1)/' "$work/src/debian/changelog"
# Unoptimised and linked dynamically: the quickest build that says its version.
cmake -S "$work/src" -B "$work/build" -DOVPRINTCONF_TESTS=OFF -DCMAKE_BUILD_TYPE=Debug -DOVPRINTCONF_STATIC=OFF \
    >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log"; fail "configure"; }
cmake --build "$work/build" --target ovprintconf -j "$(nproc)" >"$work/build.log" 2>&1 ||
    { cat "$work/build.log"; fail "build"; }
version=$("$work/build/ovprintconf" --version)
[[ $version == "ovprintconf 9.8.7" ]] || fail "--version says '$version' after the changelog says 9.8.7"

sed -i '1s/.*/ovprintconf-fork (1.0.0) unstable; urgency=medium/' "$work/src/debian/changelog"
if cmake -S "$work/src" -B "$work/broken" -DOVPRINTCONF_TESTS=OFF >"$work/broken.log" 2>&1; then
    fail "a changelog without a version configured"
fi
# CMake folds the message where the path's length puts the line ends.
tr -s ' \n' '  ' <"$work/broken.log" | grep -q 'the first line must start "ovprintconf (X.Y.Z)"' ||
    { cat "$work/broken.log"; fail "message"; }
rm -rf "$work"
echo "version: ok"
