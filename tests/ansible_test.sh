#!/usr/bin/env bash
# The Ansible example for real: run twice against a scratch model, the first
# run reports a change and applies it, the second reports none.
# usage: ansible_test.sh SOURCE_DIR TOOL DRIVER_ROOT WORK_DIR
set -euo pipefail
src=$1 tool=$2 root=$3 work=$4
command -v ansible-playbook >/dev/null || { echo "ansible-playbook missing"; exit 77; }

model="ansible$$"
dir="$root/$model/bin/inf"
rm -rf "$work" "$root/$model"
mkdir -p "$work" "$dir"
trap 'rm -rf "$root/$model"' EXIT
ln -s "$tool" "$work/ovprintconf_$model"
printf '[SelectionItem]\nMedia={Plain,Inkjet}\nBrightness={"-20~20"}\n' >"$dir/ov${model}func"
printf '[%s]\nMedia=Plain\nBrightness=0\n' "$model" >"$dir/ov${model}rc"

export HOME="$work" ANSIBLE_LOCAL_TEMP="$work/tmp" ANSIBLE_NOCOLOR=1 ANSIBLE_FORCE_COLOR=0
run() {
  ansible-playbook -i localhost, -c local "$src/examples/ansible/printer-defaults.yml" \
    -e "ansible_python_interpreter=$(command -v python3)" -e "model=$model" \
    -e "ovprintconf=$work/ovprintconf_$model" >"$work/out" 2>&1 || { cat "$work/out"; exit 1; }
  sed -n 's/.*ok=\([0-9]*\) *changed=\([0-9]*\).*failed=\([0-9]*\).*/changed=\2 failed=\3/p' "$work/out"
}

first=$(run)
[[ $first == "changed=1 failed=0" ]] || { echo "first run: $first"; cat "$work/out"; exit 1; }
grep -qx 'Media=Inkjet' "$dir/ov${model}rc" && grep -qx 'Duplex=DuplexTumble' "$dir/ov${model}rc" &&
  grep -qx 'Brightness=5' "$dir/ov${model}rc" || { echo "settings not applied"; cat "$dir/ov${model}rc"; exit 1; }
inode=$(stat -c %i "$dir/ov${model}rc")

second=$(run)
[[ $second == "changed=0 failed=0" ]] || { echo "second run: $second"; cat "$work/out"; exit 1; }
[[ $(stat -c %i "$dir/ov${model}rc") == "$inode" ]] || { echo "the unchanged file was rewritten"; exit 1; }
echo "ansible: first run changed, second run unchanged"
