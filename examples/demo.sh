#!/usr/bin/env bash
# Shows ovprintconf doing its job on a fresh copy of the sample driver tree.
# usage: demo.sh TOOL SAMPLE_ROOT DEMO_DIR   (TOOL is built with DEMO_DIR/opt/orvane as its root)
set -euo pipefail
tool=$1 sample=$2 demo=$3
[[ -n $demo ]] || { echo "demo.sh: no demo directory" >&2; exit 2; }

rm -rf "${demo:?}/opt" "${demo:?}/bin"
mkdir -p "$demo/opt/orvane" "$demo/bin"
cp -R "$sample/." "$demo/opt/orvane/"
# As the driver installs them: directories 0755, capability files 0644,
# settings files 0666 (a checkout keeps none of that).
find "$demo/opt/orvane" -type d -exec chmod 0755 {} +
find "$demo/opt/orvane" -type f -name 'ov*func' -exec chmod 0644 {} +
find "$demo/opt/orvane" -type f -name 'ov*rc' -exec chmod 0666 {} +
# A command for every sample model, as update-ovprintconf-models makes them.
for model_dir in "$demo"/opt/orvane/*/; do
    model=${model_dir%/}
    model=${model##*/}
    ln -s "$tool" "$demo/bin/ovprintconf_$model"
done
export PATH="$demo/bin:$PATH"
rc="$demo/opt/orvane/tk201/bin/inf/ovtk201rc"

# Bold headings on a terminal only: a file or a pipe gets plain text.
if [[ -t 1 ]]; then bold=$'\033[1m' plain=$'\033[0m'; else bold='' plain=''; fi
step() { printf '\n%s== %s%s\n' "$bold" "$*" "$plain"; }
# run EXPECTED COMMAND...: shows the command, its output and its status;
# any other status than the expected one stops the demo.
run() {
    local expected=$1
    shift
    printf '$ %s\n' "$*"
    local status=0
    "$@" 2>&1 || status=$?
    printf '[exit status %d]\n' "$status"
    if ((status != expected)); then
        echo "demo.sh: expected exit status $expected" >&2
        exit 1
    fi
}

step "Every option of the tk201 with its choices"
run 0 ovprintconf_tk201

step "The settings file before"
cp "$rc" "$demo/before"
cat "$rc"

step "Change two settings"
run 0 ovprintconf_tk201 -md Inkjet -duplex DuplexTumble

step "What changed"
# diff ends 1 when the files differ, as they must here.
status=0
diff -u --label before --label after "$demo/before" "$rc" || status=$?
((status == 1)) || { echo "demo.sh: the settings file did not change" >&2; exit 1; }

step "Who may change it: the file is open to every user, its directory is not"
echo "In ${rc%/*}:"
# Mode, owner and group, as ls -l shows them: dates and sizes say nothing here.
(cd "${rc%/*}" && stat -c '%A %U %G %n' . "${rc##*/}")
echo "A save writes a new file beside the old one and renames it into place, so it"
echo "needs write permission on the directory, not only on the file: with the"
echo "directory 0755, as the driver installs it, only its owner ($(id -un)) can change"
echo "these settings; any other user's run ends with status 1. See \"Who can change"
echo "settings\" in the README."

step "A choice the tk201 does not offer is refused, and nothing changes"
cp "$rc" "$demo/changed"
run 11 ovprintconf_tk201 -feed Tray2
cmp -s "$rc" "$demo/changed" || { echo "demo.sh: the refused choice changed the file" >&2; exit 1; }
echo "(the settings file is byte for byte as it was)"

step "Go on by hand"
# The path as the user typed it to make demo: relative to the clone.
bin=$demo/bin
[[ $bin == "$PWD"/* ]] && bin=${bin#"$PWD"/}
echo "The demo's commands stay in $bin (one per sample model:$(cd "$demo/bin" && printf ' %s' ovprintconf_*))."
echo "Try, for example:"
printf '  %s\n' "$bin/ovprintconf_tk201 --show" "$bin/ovprintconf_tk201 --dry-run -md Glossy" \
    "$bin/ovprintconf_tk305 --choices -duplexmode"
echo "The README's tour goes on from here; it also says how to get tab completion and the man page"
echo "(which names this driver root)."
echo "Each make demo starts again from a fresh copy of the sample driver tree."
