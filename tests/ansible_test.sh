#!/usr/bin/env bash
# The Ansible collection for real, on a fleet of 20 local hosts, each with a
# settings file of its own, through the example playbook: a check-mode audit
# with diffs, a real run, an idempotent second run, one host refused, the
# info module against --json, the documentation and the collection build.
# usage: ansible_test.sh SOURCE_DIR TOOL DRIVER_ROOT WORK_DIR
set -euo pipefail
src=$1 tool=$2 root=$3 work=$4
command -v ansible-playbook >/dev/null || { echo "ansible-playbook missing"; exit 77; }
start=$SECONDS

model="ansible$$"
dir="$root/$model/bin/inf"
rm -rf "$work" "${root:?}/$model"
mkdir -p "$work/rc" "$dir"
trap 'rm -rf "${root:?}/$model"' EXIT
ln -s "$tool" "$work/ovprintconf_$model"
printf '[SelectionItem]\nMedia={Plain,Inkjet}\nBrightness={"-20~20"}\nContrast={"-20~20"}\nBiDirPrint={ON,OFF}\nColorEnhance={ON,OFF}\nSlowDrying={ON,OFF}\nLog={ON,OFF}\n' >"$dir/ov${model}func"

export HOME="$work" ANSIBLE_LOCAL_TEMP="$work/tmp" ANSIBLE_NOCOLOR=1 ANSIBLE_FORCE_COLOR=0
export ANSIBLE_COLLECTIONS_PATH="$src/ansible" ANSIBLE_HOST_KEY_CHECKING=0 ANSIBLE_RETRY_FILES_ENABLED=0

hosts=()
for i in $(seq -w 1 20); do hosts+=("h$i"); done

# The inventory: every host local, with its own settings file. Keys and
# options, strings and integers alike. Host $1, if any, asks for settings $2.
inventory() {
  local odd_host=${1-} odd_settings=${2-}
  {
    echo "all:"
    echo "  vars:"
    echo "    ansible_connection: local"
    echo "    ansible_python_interpreter: $(command -v python3)"
    echo "    printer_model: $model"
    echo "    ovprintconf_executable: $work/ovprintconf_$model"
    echo "    printer_settings: {Media: Inkjet, -duplex: DuplexTumble, Brightness: 5, -cont: '-3'}"
    echo "  children:"
    echo "    printers:"
    echo "      hosts:"
    for h in "${hosts[@]}"; do
      echo "        $h:"
      echo "          printer_rcfile: $work/rc/$h"
      [[ $h != "$odd_host" ]] || echo "          printer_settings: $odd_settings"
    done
  } >"$work/inventory.yml"
}

# The example's playbook, without the example's group_vars and host_vars.
cp "$src/examples/ansible/site.yml" "$work/site.yml"
run() {
  ansible-playbook -f 20 -i "$work/inventory.yml" "$work/site.yml" "$@" >"$work/out" 2>&1 || true
}

# "changed failed" of every host, from the recap.
recap() {
  sed -n 's/^\(h[0-9]*\) *: ok=[0-9]* *changed=\([0-9]*\).*failed=\([0-9]*\).*/\1 \2 \3/p' "$work/out" | sort
}

expect_recap() { # changed failed [host changed failed]...
  local changed=$1 failed=$2 h want
  shift 2
  local -A special=()
  while (($#)); do special[$1]="$2 $3"; shift 3; done
  for h in "${hosts[@]}"; do
    want="$h ${special[$h]-$changed $failed}"
    grep -qx "$want" <(recap) || { echo "expected '$want'"; recap; cat "$work/out"; exit 1; }
  done
}

fingerprints() { for h in "${hosts[@]}"; do echo "$h $(stat -c %i "$work/rc/$h") $(md5sum <"$work/rc/$h")"; done; }

for h in "${hosts[@]}"; do printf '[%s]\nMedia=Plain\nBrightness=0\n' "$model" >"$work/rc/$h"; done
inventory

# An audit in check mode: every host would change, says how, and nothing is written.
before=$(fingerprints)
run --check --diff
expect_recap 1 0
for line in '-Media=Plain' '+Media=Inkjet' '-Brightness=0' '+Brightness=5' '+Contrast=-3' '+Duplex=DuplexTumble'; do
  [[ $(grep -cx -- "$line" "$work/out") == 20 ]] || { echo "diff line '$line' not on every host"; cat "$work/out"; exit 1; }
done
[[ $(fingerprints) == "$before" ]] || { echo "check mode wrote a file"; exit 1; }

# A real run changes every host; a second one none, and leaves the files as they are.
run
expect_recap 1 0
for h in "${hosts[@]}"; do
  for line in Media=Inkjet Duplex=DuplexTumble Brightness=5 Contrast=-3; do
    grep -qx "$line" "$work/rc/$h" || { echo "$h: settings not applied"; cat "$work/rc/$h"; exit 1; }
  done
done
after=$(fingerprints)
run --diff
expect_recap 0 0
[[ $(fingerprints) == "$after" ]] || { echo "an unchanged file was rewritten"; exit 1; }

# A key named twice and a refused choice fail their hosts alone.
inventory h07 "{Media: Inkjet, -md: Plain}"
run
expect_recap 0 0 h07 0 1
grep -q 'fatal: \[h07\]: FAILED! => .*"msg": "Media is named twice' "$work/out" ||
  { echo "no message for the doubled key"; cat "$work/out"; exit 1; }
inventory h07 "{Media: PlainDuplex, -brit: 5}"
run
expect_recap 0 0 h07 0 1
# The tool's line, then its advice; nothing reported as changed.
grep -q 'fatal: \[h07\]: FAILED! => .*"changes": \[\], "msg": "Error: -md PlainDuplex :prohibited item is selected !!\\nthe [a-z0-9]* permits -md Plain Inkjet".*"rc": 11' \
  "$work/out" || { echo "no tool message and advice for the refused choice"; cat "$work/out"; exit 1; }
[[ $(fingerprints) == "$after" ]] || { echo "a refused run changed a file"; exit 1; }

# settings_info returns the tool's --json document.
cat >"$work/info.yml" <<EOF
- hosts: h01
  gather_facts: false
  tasks:
    - ovprintconf.printer.settings_info:
        model: $model
        rcfile: $work/rc/h01
        executable: $work/ovprintconf_$model
      register: info
    - ansible.builtin.copy:
        content: "{{ info.document | to_json }}"
        dest: $work/info.json
    - ansible.builtin.assert:
        that: [info is not changed, "info.settings.Media == 'Inkjet'"]
EOF
ansible-playbook -i "$work/inventory.yml" "$work/info.yml" >"$work/out" 2>&1 || { cat "$work/out"; exit 1; }
"$work/ovprintconf_$model" --json -rcfile "$work/rc/h01" >"$work/tool.json"
python3 -c 'import json,sys; sys.exit(json.load(open(sys.argv[1])) != json.load(open(sys.argv[2])))' \
  "$work/info.json" "$work/tool.json" || { echo "settings_info differs from --json"; exit 1; }
fleet=$((SECONDS - start))

# Twenty hosts set one file to the same value at once, round after round:
# the tool's report, made under its lock, has exactly one of them changed.
printf '[%s]\nMedia=Plain\nBrightness=0\n' "$model" >"$work/shared"
cat >"$work/shared.yml" <<EOF
- hosts: printers
  gather_facts: false
  tasks:
    - ovprintconf.printer.settings:
        model: $model
        executable: $work/ovprintconf_$model
        rcfile: $work/shared
        settings: {Media: "{{ media }}"}
EOF
for media in Inkjet Plain Inkjet Plain; do
  ansible-playbook -f 20 -i "$work/inventory.yml" "$work/shared.yml" -e "media=$media" >"$work/out" 2>&1 ||
    { cat "$work/out"; exit 1; }
  changed=$(recap | awk '$3 == 0 { n += $2 } END { print n + 0 }')
  [[ $changed == 1 && $(recap | wc -l) == 20 ]] ||
    { echo "$media: $changed hosts reported the one change"; cat "$work/out"; exit 1; }
  grep -qx "Media=$media" "$work/shared" || { echo "$media: not written"; exit 1; }
done

# The collection's tests as a reviewer runs them, from a fresh copy of the
# collection and no file of this runner's: the unit tests, the sanity tests
# that need no download, and both integration targets, which find the tool
# on the PATH (here the test build's, as ovprintconf) and make their own
# scratch model under its driver root. Nothing is left in the source tree.
coll="$src/ansible/ansible_collections/ovprintconf/printer"
# Outside any git work tree: ansible-test takes a repository's tracked files
# for the collection's content.
fresh=$(mktemp -d)
trap 'rm -rf "${root:?}/$model" "$fresh"' EXIT
copy="$fresh/ansible_collections/ovprintconf/printer"
mkdir -p "$copy" "$work/bin"
(cd "$coll" && find . -mindepth 1 -maxdepth 1 ! -name output -exec cp -r -t "$copy" {} +)
rm -rf "$copy/tests/output" "$copy/tests/integration/inventory"
ln -s "$tool" "$work/bin/ovprintconf"
# What the copy holds, less ansible-test's own scratch (its output and the
# inventory it writes for its local host): the runs must add nothing else.
contents() { (cd "$copy" && find . ! -path './tests/output*' ! -path ./tests/integration/inventory ! -path '*/__pycache__*' | sort); }
contents >"$work/copy-before"
pyver=$(/usr/bin/python3 -c 'import sys; print("%d.%d" % sys.version_info[:2])')
(cd "$copy" && PATH="$work/bin:$PATH" ansible-test units --local --python "$pyver" --color no &&
  PATH="$work/bin:$PATH" ansible-test integration --local --python "$pyver" --color no) >"$work/out" 2>&1 ||
  { cat "$work/out"; exit 1; }
! grep -q "SKIPPED:" "$work/out" || { echo "an integration target skipped:"; grep "SKIPPED:" "$work/out"; exit 1; }
! compgen -G "$root/ovit*" >/dev/null || { echo "a target left its scratch model in $root"; exit 1; }
contents | diff "$work/copy-before" - || { echo "the collection's tests left the files above in it"; exit 1; }
# ansible-lint on the fresh copy as its README tells a reviewer, with no
# variable of this runner's: a lint that cannot load the modules checks no
# task's options, so it fails here; and it does check them (a misspelt
# option in a scratch copy of a target's tasks is found).
# shellcheck disable=SC2016  # expanded in the copy, as the reviewer's shell expands it
lint=(env -u ANSIBLE_COLLECTIONS_PATH bash -c 'ANSIBLE_COLLECTIONS_PATH=$(cd ../.. && pwd) ansible-lint --offline --nocolor')
(cd "$copy" && "${lint[@]}") >"$work/lint" 2>&1 || { cat "$work/lint"; exit 1; }
! grep -q "Unable to load module" "$work/lint" || { echo "ansible-lint cannot load the modules:"; cat "$work/lint"; exit 1; }
misspelt=$(mktemp -d)
trap 'rm -rf "${root:?}/$model" "$fresh" "$misspelt"' EXIT
mkdir -p "$misspelt/ansible_collections/ovprintconf"
cp -r "$copy" "$misspelt/ansible_collections/ovprintconf/printer"
printf -- '- name: A misspelt option\n  ovprintconf.printer.settings:\n    model: tk201\n    modle: x\n    settings: {Media: Inkjet}\n' \
  >>"$misspelt/ansible_collections/ovprintconf/printer/tests/integration/targets/settings_info/tasks/main.yml"
(cd "$misspelt/ansible_collections/ovprintconf/printer" && "${lint[@]}") >"$work/lint" 2>&1 &&
  { echo "ansible-lint passed a misspelt option"; cat "$work/lint"; exit 1; }
# (Debian 12's ansible-lint names the module there, Debian 13's "(basic.py)".)
grep -q "args\[module\]: Unsupported parameters for .* module: modle\." "$work/lint" ||
  { echo "ansible-lint did not name the misspelt option"; cat "$work/lint"; exit 1; }

# The documentation renders, and the collection builds and installs.
for module in settings settings_info; do
  ansible-doc "ovprintconf.printer.$module" >"$work/doc" 2>&1 || { cat "$work/doc"; exit 1; }
  ! grep -qE '^(\[WARNING\]|\[DEPRECATION|ERROR)' "$work/doc" || { cat "$work/doc"; exit 1; }
done
# Every key a result holds is documented in the module's RETURN, in a real
# run of each kind (a change with a backup and its diff, none, check mode, a
# refusal; the info module's read and its failure); the keys Ansible adds to
# every result are not the modules'.
printf '[%s]\n# by hand\nMedia=Plain\nBrightness=0\n' "$model" >"$work/keys-rc"
cat >"$work/keys.yml" <<EOF
- hosts: h01
  gather_facts: false
  module_defaults:
    group/ovprintconf.printer.ovprintconf: {model: $model, executable: $work/ovprintconf_$model, rcfile: $work/keys-rc}
  tasks:
    - {ovprintconf.printer.settings: {settings: {Brightness: 2}, backup: true}, diff: true, register: changed}
    - {ovprintconf.printer.settings: {settings: {Brightness: 2}}, register: unchanged}
    - {ovprintconf.printer.settings: {settings: {Brightness: 3}}, check_mode: true, register: check}
    - {ovprintconf.printer.settings: {settings: {Brightness: 80}}, ignore_errors: true, register: refused}
    - {ovprintconf.printer.settings_info: {}, register: info}
    - {ovprintconf.printer.settings_info: {model: nosuchmodel}, ignore_errors: true, register: info_failed}
    - ansible.builtin.copy:
        content: "{{ {'settings': [changed, unchanged, check, refused], 'settings_info': [info, info_failed]} | to_json }}"
        dest: $work/results.json
        mode: "0644"
EOF
ansible-playbook -i "$work/inventory.yml" "$work/keys.yml" >"$work/out" 2>&1 || { cat "$work/out"; exit 1; }
for module in settings settings_info; do ansible-doc --json "ovprintconf.printer.$module"; done >"$work/docs.json"
python3 - "$work/results.json" "$work/docs.json" <<'EOF' || { echo "undocumented keys returned"; exit 1; }
import json, sys
results = json.load(open(sys.argv[1]))
docs, text = {}, open(sys.argv[2]).read().strip()
while text:
    doc, end = json.JSONDecoder().raw_decode(text)
    docs.update(doc)
    text = text[end:].strip()
# What Ansible adds to every module's result (ansible-core 2.19, as in
# Debian 13, puts "exception" in every failed one).
ansibles_own = {"failed", "invocation", "stderr_lines", "stdout_lines", "warnings", "deprecations", "exception"}
bad = 0
for module, runs in results.items():
    documented = set(docs["ovprintconf.printer." + module]["return"])
    for run in runs:
        undocumented = sorted(set(run) - documented - ansibles_own)
        if undocumented:
            print(module, "returns undocumented", undocumented)
            bad = 1
sys.exit(bad)
EOF
rm -f "$work"/keys-rc.*~

ansible-galaxy collection build "$src/ansible/ansible_collections/ovprintconf/printer" --output-path "$work/dist" \
  >"$work/out" 2>&1 || { cat "$work/out"; exit 1; }
version=$(sed -n 's/^version: *//p' "$src/ansible/ansible_collections/ovprintconf/printer/galaxy.yml")
tarball="$work/dist/ovprintconf-printer-$version.tar.gz"
# The tarball carries the licence, the changelog and the tests, and no scratch output.
tar -tzf "$tarball" >"$work/contents"
for f in LICENSE CHANGELOG.rst changelogs/changelog.yaml tests/sanity/ignore-2.14.txt \
  tests/config.yml tests/unit/plugins/module_utils/test_ovprintconf.py tests/integration/targets/settings/tasks/main.yml \
  tests/integration/targets/settings_info/aliases; do
  grep -qx "$f" "$work/contents" || { echo "the collection tarball lacks $f"; exit 1; }
done
! grep -q -e '^tests/output' -e '__pycache__' -e '^tests/integration/inventory' -e 'integration_config' "$work/contents" ||
  { echo "the tarball holds scratch output"; exit 1; }
# ansible-lint in an admin's own repository, outside the project tree, with
# the collection installed from the tarball as the README shows.
admin=$(mktemp -d)
trap 'rm -rf "${root:?}/$model" "$fresh" "$misspelt" "$admin"' EXIT
bash "$src/tests/admin_lint_test.sh" "$tarball" "$admin/lint" || exit 1
# Installed where the path points, so that a newer ansible-galaxy does not find
# it "already installed" under the source tree and do nothing.
ANSIBLE_COLLECTIONS_PATH="$work/installed" ansible-galaxy collection install -p "$work/installed" "$tarball" >"$work/out" 2>&1 || { cat "$work/out"; exit 1; }
ANSIBLE_COLLECTIONS_PATH="$work/installed" ansible-doc ovprintconf.printer.settings >"$work/doc"
for text in "backup" "YAML reads an unquoted"; do
  grep -q "$text" "$work/doc" || { echo "ansible-doc lacks: $text"; cat "$work/doc"; exit 1; }
done

local_run=(-i "localhost," -c local -e "ansible_python_interpreter=$(command -v python3)")
# Found where make install puts it, with a PATH that lacks it (as root only:
# a link of its own name in /usr/local/bin, removed at the end).
if [[ $EUID == 0 && -d /usr/local/bin && -w /usr/local/bin ]]; then
  link="/usr/local/bin/ovprintconf_$model"
  ln -sf "$tool" "$link"
  trap 'rm -rf "${root:?}/$model" "$fresh" "$misspelt" "$admin" "$link"' EXIT
  PATH=/usr/bin:/bin ansible localhost "${local_run[@]}" -m ovprintconf.printer.settings_info \
    -a "model=$model rcfile=$work/rc/h01" >"$work/out" 2>&1 || { echo "not found in /usr/local/bin"; cat "$work/out"; exit 1; }
  grep -q '"Media": "Inkjet"' "$work/out" || { cat "$work/out"; exit 1; }
  rm -f "$link"
fi

# Debian's ansible-lint passes the example and the integration tasks.
(cd "$src/examples/ansible" && ansible-lint --offline --nocolor -p site.yml group_vars host_vars &&
  cd "$src/ansible/ansible_collections/ovprintconf/printer/tests/integration/targets/settings" &&
  ansible-lint --offline --nocolor -p tasks) >"$work/lint" 2>&1 || { cat "$work/lint"; exit 1; }

# The sanity checks that run without a download, by the copy's own runner.
(cd "$copy" && env -u ANSIBLE_COLLECTIONS_PATH tests/offline-sanity.sh) >"$work/sanity" 2>&1 ||
  { cat "$work/sanity"; exit 1; }
for left in tests/output tests/integration/inventory tests/integration/integration_config.yml; do
  [[ ! -e $coll/$left ]] || { echo "the tests left $left in the source tree"; exit 1; }
done

echo "ansible: 20 hosts audited, changed, unchanged, one refused, info read in ${fleet}s"
