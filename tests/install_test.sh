#!/usr/bin/env bash
# Configures, builds and installs the tool into a scratch prefix with the
# sample driver tree as its root, then checks what was installed and the
# Debian package built from it.
set -euo pipefail
src=$1 work=$2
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

# cmake --install into another prefix.
cmake --install "$work/build" --prefix "$work/prefix2" >/dev/null
[[ -x $work/prefix2/bin/ovprintconf_tk201 ]] || fail "cmake --install prefix"

# The Debian package holds the same.
(cd "$work/build" && cpack >/dev/null)
deb=$(ls "$work"/build/ovprintconf_*.deb)
dpkg-deb -c "$deb" >"$work/contents"
for f in ./usr/bin/ovprintconf ./usr/bin/ovprintconf_tk201 ./usr/share/man/man1/ovprintconf.1.gz \
    ./usr/share/bash-completion/completions/ovprintconf ./usr/share/bash-completion/completions/ovprintconf_tk101; do
    grep -q " $f\( \|$\)" "$work/contents" || fail "package lacks $f"
done
[[ $(dpkg-deb -f "$deb" Package) == ovprintconf ]] || fail "package name"
echo "install and package: ok"
