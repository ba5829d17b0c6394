#!/usr/bin/env bash
# The catalogues are complete: the checked-in template is the one the build
# makes from the marked sources, and every catalogue translates each of its
# texts, none fuzzy, with the placeholders of the English. Each text that
# lacks a translation is named.
# usage: catalogue_test.sh SOURCE_DIR BUILT_POT
set -euo pipefail
src=$1 pot=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

if ! diff -u "$src/po/ovprintconf.pot" "$pot" >"$work/pot.diff"; then
    cat "$work/pot.diff"
    echo "FAIL: po/ovprintconf.pot is not the template of the sources; run make po, then translate what it adds"
    status=1
fi

# The msgids of a catalogue but its header, one a line, each joined from
# the quoted pieces it is written in (as it is after a "\n").
msgids() {
    awk '/^msgid / { id = substr($0, 8, length($0) - 8); inid = 1; next }
         inid && /^"/ { id = id substr($0, 2, length($0) - 2); next }
         /^msgstr/ { if (inid && id != "") print id; inid = 0 }' "$1"
}

for po in "$src"/po/*.po; do
    lang=$(basename "$po" .po)
    # The catalogue as it stands against the sources' template: what the
    # sources say and it lacks comes out untranslated.
    msgmerge --quiet --no-wrap --no-fuzzy-matching -o "$work/$lang.po" "$po" "$pot"
    msgattrib --no-wrap --no-obsolete --untranslated "$work/$lang.po" >"$work/untranslated" || true
    while IFS= read -r id; do
        echo "FAIL: $lang.po: untranslated: \"$id\""
        status=1
    done < <(msgids "$work/untranslated")
    msgattrib --no-wrap --no-obsolete --only-fuzzy "$po" >"$work/fuzzy" || true
    while IFS= read -r id; do
        echo "FAIL: $lang.po: fuzzy: \"$id\""
        status=1
    done < <(msgids "$work/fuzzy")
    # Placeholders as in the English, and a sound header.
    if ! msgfmt --check -o /dev/null "$po" 2>"$work/msgfmt"; then
        cat "$work/msgfmt"
        echo "FAIL: $lang.po: msgfmt --check"
        status=1
    fi
done
((status == 0)) && echo "catalogues complete: $(msgids "$pot" | wc -l) texts"
exit "$status"
