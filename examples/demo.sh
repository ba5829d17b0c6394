#!/usr/bin/env bash
# Shows ovprintconf doing its job on a fresh copy of the sample driver tree.
# usage: demo.sh TOOL SAMPLE_ROOT DEMO_DIR   (TOOL is built with DEMO_DIR/opt/orvane as its root)
set -u
tool=$1 sample=$2 demo=$3

rm -rf "$demo/opt" "$demo/bin"
mkdir -p "$demo/opt/orvane" "$demo/bin"
cp -R "$sample/." "$demo/opt/orvane/"
ln -s "$tool" "$demo/bin/ovprintconf_tk201"
export PATH="$demo/bin:$PATH"
rc="$demo/opt/orvane/tk201/bin/inf/ovtk201rc"

# Bold headings on a terminal only: a file or a pipe gets plain text.
if [[ -t 1 ]]; then bold=$'\033[1m' plain=$'\033[0m'; else bold= plain=; fi
step() { printf '\n%s== %s%s\n' "$bold" "$*" "$plain"; }
run() {
    printf '$ %s\n' "$*"
    "$@" 2>&1
    local status=$?
    printf '[exit status %d]\n' "$status"
}

step "Every option of the tk201 with its choices"
run ovprintconf_tk201

step "The settings file before"
cp "$rc" "$demo/before"
cat "$rc"

step "Change two settings"
run ovprintconf_tk201 -md Inkjet -duplex DuplexTumble

step "What changed"
diff -u --label before --label after "$demo/before" "$rc"
ls -l "$rc"

step "A choice the tk201 does not offer is refused, and nothing changes"
cp "$rc" "$demo/changed"
run ovprintconf_tk201 -feed Tray2
cmp -s "$rc" "$demo/changed" && echo "(the settings file is byte for byte as it was)"
