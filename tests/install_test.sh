#!/usr/bin/env bash
# Configures, builds and installs the tool into a scratch prefix with the
# sample driver tree as its root, then checks what was installed, the models
# named at configure time, and the Debian package built from it.
# usage: install_test.sh SOURCE_DIR WORK_DIR VERSION
set -euo pipefail
src=$1 work=$2 version=$3
rm -rf "$work"
mkdir -p "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake -S "$src" -B "$work/build" -DOVPRINTCONF_TESTS=OFF -DOVPRINTCONF_DRIVER_ROOT="$src/examples/opt/orvane" \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/build" -j "$(nproc)" >/dev/null

# make install honours DESTDIR and the prefix.
make -C "$work/build" install DESTDIR="$work/dest" >/dev/null
prefix="$work/dest/usr/local"
for f in bin/ovprintconf share/man/man1/ovprintconf.1.gz share/bash-completion/completions/ovprintconf; do
    [[ -f $prefix/$f ]] || fail "missing $f"
done
for m in tk101 tk201 tk305; do
    [[ $(readlink "$prefix/bin/ovprintconf_$m") == ovprintconf ]] || fail "no link for $m"
    [[ $(readlink "$prefix/share/bash-completion/completions/ovprintconf_$m") == ovprintconf ]] ||
        fail "no completion link for $m"
done
"$prefix/bin/ovprintconf_tk305" | grep -qx "Usage on tk305:" || fail "installed link does not list tk305"
status=0
"$prefix/bin/ovprintconf" -md Plain >"$work/out" 2>&1 || status=$?
[[ $status == 1 && $(cat "$work/out") == "No printer!" ]] || fail "bare ovprintconf: $status"

# The man page renders without warnings.
warnings=$(MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/ovprintconf.1.gz" 2>&1 >/dev/null)
[[ -z $warnings ]] || fail "man page warnings: $warnings"

# A model's manual page is reachable under its command's name.
for m in tk101 tk201 tk305; do
    [[ $(readlink "$prefix/share/man/man1/ovprintconf_$m.1.gz") == ovprintconf.1.gz ]] || fail "no man link for $m"
done
MANPATH="$prefix/share/man" MANWIDTH=80 man -P cat ovprintconf_tk201 2>/dev/null | grep -q "$src/examples/opt/orvane/model/bin/inf/ovmodelfunc" ||
    fail "man ovprintconf_tk201 does not show the driver root"

# cmake --install into another prefix.
cmake --install "$work/build" --prefix "$work/prefix2" >/dev/null
[[ -x $work/prefix2/bin/ovprintconf_tk201 ]] || fail "cmake --install prefix"

# Models named at configure time: exactly those, and a new value counts on
# the next configure; the installed man page names the default root.
cmake -S "$src" -B "$work/named" -DOVPRINTCONF_TESTS=OFF -DCMAKE_BUILD_TYPE=Release \
    "-DOVPRINTCONF_MODELS=tk101 tk201" >/dev/null
cmake --build "$work/named" -j "$(nproc)" >/dev/null
models() {
    rm -rf "$work/named-dest"
    DESTDIR="$work/named-dest" cmake --install "$work/named" --prefix /usr >/dev/null
    (cd "$work/named-dest/usr/bin" && ls -1 ovprintconf_* | tr '\n' ' ')
}
[[ $(models) == "ovprintconf_tk101 ovprintconf_tk201 " ]] || fail "named models: $(models)"
MANPATH="$work/named-dest/usr/share/man" MANWIDTH=80 man -P cat ovprintconf_tk101 2>/dev/null |
    grep -q "/opt/orvane/model/bin/inf/ovmodelrc" || fail "man ovprintconf_tk101 lacks /opt/orvane"
cmake -S "$src" -B "$work/named" -DOVPRINTCONF_MODELS=tk305 >/dev/null
[[ $(models) == "ovprintconf_tk305 " ]] || fail "changed models: $(models)"

# The Debian package holds the same, is reproducible and lintian-clean.
cmake --build "$work/build" --target deb >/dev/null
deb=$(ls "$work"/build/ovprintconf_*.deb)
cp "$deb" "$work/first.deb"
cmake --build "$work/build" --target deb >/dev/null
cmp -s "$deb" "$work/first.deb" || fail "two package builds differ"
dpkg-deb -c "$deb" >"$work/contents"
for f in ./usr/bin/ovprintconf ./usr/bin/ovprintconf_tk201 ./usr/share/man/man1/ovprintconf.1.gz \
    ./usr/share/man/man1/ovprintconf_tk201.1.gz ./usr/share/bash-completion/completions/ovprintconf \
    ./usr/share/bash-completion/completions/ovprintconf_tk101 ./usr/share/doc/ovprintconf/copyright \
    ./usr/share/doc/ovprintconf/changelog.Debian.gz; do
    grep -q " $f\( \|$\)" "$work/contents" || fail "package lacks $f"
done
[[ $(dpkg-deb -f "$deb" Package) == ovprintconf ]] || fail "package name"
[[ $(dpkg-deb -f "$deb" Version) == "$version-1" ]] || fail "package version $(dpkg-deb -f "$deb" Version)"
# Installed-Size: the payload in KiB, within a few KiB for the small files.
payload=$(dpkg-deb -c "$deb" | awk '{ s += $3 } END { print int(s / 1024) }')
size=$(dpkg-deb -f "$deb" Installed-Size)
((size >= payload && size <= payload + 64)) || fail "Installed-Size $size for a payload of $payload KiB"
if command -v lintian >/dev/null; then
    lintian --fail-on error,warning "$deb" >"$work/lintian" 2>&1 ||
        { cat "$work/lintian"; fail "lintian"; }
fi
echo "install and package: ok"
