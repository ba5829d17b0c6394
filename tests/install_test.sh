#!/usr/bin/env bash
# make install into a scratch prefix with the sample driver tree as its
# root, update-ovprintconf-models on its own, and the Debian package.
# usage: install_test.sh SOURCE_DIR WORK_DIR VERSION
set -euo pipefail
src=$1 work=$2 version=$3
rm -rf "$work"
mkdir -p "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }
# The ovprintconf_* names in a directory, sorted, each followed by a blank.
links() {
    local path
    for path in "$1"/ovprintconf_*; do
        [[ -e $path || -L $path ]] && printf '%s ' "${path##*/}"
    done
    return 0
}

# A copy of the sample tree: this test adds and removes models in it. Under
# a short path, as /opt/orvane is: the man page prints the root in its text.
short=$(mktemp -d /tmp/ovinst.XXXXXX)
trap 'rm -rf "$short"' EXIT
root="$short/orvane"
cp -r "$src/examples/opt/orvane" "$root"
install() { make --no-print-directory -C "$src" install INSTALL_BUILD="$work/build" PREFIX=/usr/local \
    CMAKE_ARGS="-DOVPRINTCONF_DRIVER_ROOT=$root" "$@" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; fail "make install $*"; }; }

# make install honours DESTDIR and makes the commands of the models the
# driver root holds at that moment.
install DESTDIR="$work/dest"
prefix="$work/dest/usr/local"
for f in bin/ovprintconf sbin/update-ovprintconf-models share/man/man1/ovprintconf.1.gz \
    share/man/man8/update-ovprintconf-models.8.gz share/bash-completion/completions/ovprintconf \
    share/zsh/site-functions/_ovprintconf; do
    [[ -f $prefix/$f ]] || fail "missing $f"
done
# fish reads no /usr/local/share/fish without XDG_DATA_DIRS: its own conf.d.
[[ -f $work/dest/etc/fish/conf.d/ovprintconf.fish ]] || fail "missing /etc/fish/conf.d/ovprintconf.fish"
[[ $(links "$prefix/bin") == "ovprintconf_tk101 ovprintconf_tk201 ovprintconf_tk305 " ]] || fail "links: $(links "$prefix/bin")"
for m in tk101 tk201 tk305; do
    [[ $(readlink "$prefix/share/bash-completion/completions/ovprintconf_$m") == ovprintconf ]] ||
        fail "no completion link for $m"
    [[ $(readlink "$prefix/share/man/man1/ovprintconf_$m.1.gz") == ovprintconf.1.gz ]] || fail "no man link for $m"
done
# Its own tree needs no GoogleTest, and the tool is installed stripped.
grep -qx "OVPRINTCONF_TESTS:BOOL=OFF" "$work/build/CMakeCache.txt" || fail "install tree builds the tests"
grep -q "^GTest_DIR" "$work/build/CMakeCache.txt" && fail "install tree looked for GoogleTest"
readelf -S "$prefix/bin/ovprintconf" | grep -q '\.symtab' && fail "installed tool is not stripped"
"$prefix/bin/ovprintconf_tk305" | grep -qx "Usage on tk305:" || fail "installed link does not list tk305"
status=0
"$prefix/bin/ovprintconf" -md Plain >"$work/out" 2>&1 || status=$?
[[ $status == 1 && $(cat "$work/out") == "No printer!" ]] || fail "bare ovprintconf: $status"
MANPATH="$prefix/share/man" MANWIDTH=400 man -P cat ovprintconf_tk201 2>/dev/null | grep -q "$root/model/bin/inf/ovmodelfunc" ||
    fail "man ovprintconf_tk201 does not show the driver root"
# Each page renders without a warning, its header naming its manual.
for page in "man1/ovprintconf.1.gz User Commands" "man8/update-ovprintconf-models.8.gz System Administration"; do
    title=${page#* } page=${page%% *}
    warnings=$(MANWIDTH=80 man --warnings -l "$prefix/share/man/$page" 2>&1 >/dev/null)
    [[ -z $warnings ]] || fail "$page warnings: $warnings"
    MANWIDTH=80 man -P cat -l "$prefix/share/man/$page" 2>/dev/null | head -n 1 | grep -qF "$title" ||
        fail "$page: its header does not name its manual ($title)"
done

# Tab completion after make install PREFIX=/usr/local in new bash, zsh and
# fish shells: installed for real under /usr/local and /etc/fish in a mount
# namespace of its own (a tmpfs on /usr/local, a copy of /etc), so that the
# machine's are left as they are. The tree is the one installed above.
if [[ $EUID != 0 ]] || ! command -v unshare >/dev/null; then
    echo "skipped: completion after make install in new shells (needs root and unshare)"
else
    before=$(ls -la /usr/local/bin /etc/fish 2>&1)
    # shellcheck disable=SC2016 # the inner shell expands them
    unshare --mount --propagation private bash -c '
        set -euo pipefail
        src=$1 work=$2 root=$3
        mount -t tmpfs tmpfs /usr/local
        cp -a /etc "$work/etc"
        mount --bind "$work/etc" /etc
        make --no-print-directory -C "$src" install INSTALL_BUILD="$work/build" PREFIX=/usr/local \
            CMAKE_ARGS="-DOVPRINTCONF_DRIVER_ROOT=$root" >"$work/local-install.log" 2>&1 ||
            { cat "$work/local-install.log"; exit 1; }
        bash "$src/tests/shells_complete.sh" "$work/shells"' _ "$src" "$work" "$root" >"$work/shells.log" 2>&1 ||
        { cat "$work/shells.log"; fail "completion after make install PREFIX=/usr/local"; }
    cat "$work/shells.log"
    [[ $(ls -la /usr/local/bin /etc/fish 2>&1) == "$before" ]] || fail "the install in the namespace reached the machine's"
    rm -rf "${work:?}/etc"
fi

# MODELS= names exactly the models.
install DESTDIR="$work/named" MODELS="tk101 tk201"
[[ $(links "$work/named/usr/local/bin") == "ovprintconf_tk101 ovprintconf_tk201 " ]] || fail "named models"

# update-ovprintconf-models: idempotent, says what it changes, follows the
# driver root, and leaves alone what it did not make.
update() { "$prefix/sbin/update-ovprintconf-models" --destdir "$work/dest" "$@"; }
[[ -z $(update) ]] || fail "a second run changed something: $(update)"
mkdir -p "$root/tk401/bin/inf"
cp "$root/tk201/bin/inf/ovtk201func" "$root/tk401/bin/inf/ovtk401func"
rm -r "$root/tk305"
echo "not a link" >"$prefix/bin/ovprintconf_tk999"
ln -s /bin/true "$prefix/bin/ovprintconf_other"
mkdir -p "$root/tk999/bin/inf" && cp "$root/tk201/bin/inf/ovtk201func" "$root/tk999/bin/inf/ovtk999func"
update >"$work/out" 2>"$work/err"
for line in "removed $prefix/bin/ovprintconf_tk305" "removed $prefix/share/man/man1/ovprintconf_tk305.1.gz" \
    "added $prefix/bin/ovprintconf_tk401" "added $prefix/share/man/man1/ovprintconf_tk401.1.gz" \
    "added $prefix/share/bash-completion/completions/ovprintconf_tk401"; do
    grep -qxF "$line" "$work/out" || { cat "$work/out"; fail "update did not say: $line"; }
done
grep -qF "$prefix/bin/ovprintconf_tk999 is not ours; left alone" "$work/err" || fail "no word on a foreign file"
[[ $(cat "$prefix/bin/ovprintconf_tk999") == "not a link" && $(readlink "$prefix/bin/ovprintconf_other") == /bin/true ]] ||
    fail "a file it did not make was touched"
"$prefix/bin/ovprintconf_tk401" --version >/dev/null || fail "the new model's command"
[[ -z $(update 2>/dev/null) ]] || fail "not idempotent"

# A driver root without models is worth a word, and no failure.
mkdir "$work/no-models"
status=0
update --driver-root "$work/no-models" --destdir "$work/empty" >"$work/out" 2>"$work/err" || status=$?
[[ $status == 0 && -z $(cat "$work/out") &&
    $(cat "$work/err") == "update-ovprintconf-models: no driver models found under $work/no-models" ]] ||
    fail "no models: $status: $(cat "$work/out" "$work/err")"

# Root runs it from a dpkg trigger: no name is a pattern or splits. A
# pattern as a model exits 2 and makes nothing, wherever it runs; links of
# ours with names no model has are left alone by every mode and said so.
status=0
(cd "$prefix/bin" && "$prefix/sbin/update-ovprintconf-models" --destdir "$work/dest" --models '*' >"$work/out" 2>&1) ||
    status=$?
[[ $status == 2 ]] || fail "--models '*' ended $status: $(cat "$work/out")"
ln -s ovprintconf "$prefix/bin/ovprintconf_foo bar"
ln -s ovprintconf "$prefix/bin/ovprintconf_*"
update >"$work/out" 2>"$work/err"
for odd in "ovprintconf_foo bar" "ovprintconf_*"; do
    [[ $(grep -cF "$prefix/bin/$odd: not a model name; left alone" "$work/err") == 1 ]] ||
        fail "no single word on $odd: $(cat "$work/err")"
done
update --remove-all >/dev/null 2>"$work/err"
[[ $(links "$prefix/bin") == "ovprintconf_* ovprintconf_foo bar ovprintconf_other ovprintconf_tk999 " ]] ||
    fail "--remove-all: $(links "$prefix/bin")"
[[ -z $(links "$prefix/share/man/man1") ]] || fail "--remove-all left man links"

# A user who may not change the directories is told that it takes root,
# with no raw error, and ends 1. Only where nobody can read the script and
# reach the directories: root's clone may lie where nobody can enter.
as_nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
# shellcheck disable=SC2016 # the inner shell expands them
nobody_reaches() { as_nobody sh -c 'test -r "$1" && test -x "$2" && test -x "$3"' _ "$@" 2>/dev/null; }
if [[ $EUID != 0 ]] || ! command -v setpriv >/dev/null; then
    echo "skipped: the model script as nobody (needs root and setpriv)"
elif ! nobody_reaches "$prefix/sbin/update-ovprintconf-models" "$prefix/bin" "$prefix/share/man/man1"; then
    echo "skipped: the model script as nobody (the build tree is out of reach of nobody)"
else
    status=0
    as_nobody sh "$prefix/sbin/update-ovprintconf-models" --quiet \
        --destdir "$work/dest" --models tk101 >"$work/out" 2>"$work/err" || status=$?
    [[ $status == 1 && $(cat "$work/err") == "update-ovprintconf-models: cannot add $prefix/bin/ovprintconf_tk101: run it as root"* ]] ||
        fail "as nobody: $status: $(cat "$work/err")"
    [[ $(wc -l <"$work/err") == 1 ]] || fail "as nobody, more than one line: $(cat "$work/err")"
fi

# The Debian package: no model command inside, the C library and the C++
# runtime linked dynamically, lintian-clean. It is built from a clone: a
# release tarball has neither the history make dist packs from nor debian/.
if [[ ! -d $src/debian || ! -e $src/.git ]]; then
    echo "skipped: the Debian package ($src is no clone with debian/, as an unpacked release tarball is not)"
    echo "install: ok"
    exit 0
fi
deb=$("$src/scripts/build_package.sh" "$src" "$work/deb" | tail -n 1)
# A Debian revision on the upstream version; contrib, as the driver is not in Debian.
[[ $(dpkg-deb -f "$deb" Package) == ovprintconf && $(dpkg-deb -f "$deb" Version) == "$version"-* &&
    $(dpkg-deb -f "$deb" Section) == contrib/utils && $(dpkg-deb -f "$deb" Multi-Arch) == foreign ]] ||
    fail "package fields: $(dpkg-deb -f "$deb" Package Version Section Multi-Arch | tr '\n' ' ')"
[[ -f $work/deb/ovprintconf_$version.orig.tar.gz ]] || fail "no ovprintconf_$version.orig.tar.gz beside the package"
dpkg-deb -c "$deb" >"$work/contents"
for f in ./usr/bin/ovprintconf ./usr/sbin/update-ovprintconf-models ./usr/share/man/man1/ovprintconf.1.gz \
    ./usr/share/man/man8/update-ovprintconf-models.8.gz ./usr/share/bash-completion/completions/ovprintconf \
    ./usr/share/zsh/vendor-completions/_ovprintconf ./usr/share/fish/vendor_conf.d/ovprintconf.fish \
    ./usr/share/doc/ovprintconf/copyright ./usr/share/doc/ovprintconf/README.Debian \
    ./usr/share/doc/ovprintconf/changelog.gz; do
    grep -q " $f\( \|$\)" "$work/contents" || fail "package lacks $f"
done
! grep -q "ovprintconf_" "$work/contents" || fail "the package holds model commands"
dpkg-deb -x "$deb" "$work/unpacked"
needed=$(readelf -d "$work/unpacked/usr/bin/ovprintconf" | sed -n 's/.*NEEDED.*\[\(.*\)\]/\1/p' | tr '\n' ' ')
[[ " $needed" == *" libc.so.6 "* && " $needed" == *" libstdc++.so.6 "* ]] ||
    fail "the packaged binary needs: $needed"
grep -q "/usr/share/common-licenses/Apache-2.0" "$work/unpacked/usr/share/doc/ovprintconf/copyright" || fail "copyright"
# The upstream changelog is NEWS.md as it is.
zcat "$work/unpacked/usr/share/doc/ovprintconf/changelog.gz" | cmp -s - "$src/NEWS.md" ||
    fail "the package's upstream changelog is not NEWS.md"
# make package's own gate, on the source and the binary package.
if command -v lintian >/dev/null; then
    make --no-print-directory -C "$src" package-lint PACKAGE_DIR="$work/deb" >"$work/lintian" 2>&1 ||
        { cat "$work/lintian"; fail "lintian"; }
fi
echo "install and package: ok"
