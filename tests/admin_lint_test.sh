#!/usr/bin/env bash
# ansible-lint in an admin's own repository, outside the project tree, with
# the collection installed from its tarball the usual ways: a playbook with
# a misspelt option (bakup) fails the lint, and the same playbook spelt
# right passes with every task's options checked. The repository is laid
# out as the collection's README shows it (its .ansible-lint makes the args
# rule fatal, which ansible-lint otherwise only warns about).
# Debian 12's ansible-lint 6.13 (with python3-ansible-compat 3.0.1) finds a
# collection for the args rule only in collections/ beside the playbook or
# under the parent of ANSIBLE_COLLECTIONS_PATH, never in ~/.ansible: there it
# says "Unable to load module" and checks nothing, which this test expects
# of that release, and the README's workaround for it is checked instead.
# usage: admin_lint_test.sh TARBALL WORK_DIR
set -euo pipefail
tarball=$(realpath "$1") work=$2
command -v ansible-lint >/dev/null || { echo "ansible-lint missing"; exit 77; }
rm -rf "$work"
mkdir -p "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }
lint_version=$(ansible-lint --nocolor --version 2>/dev/null | sed -n '1s/^ansible-lint \([0-9][0-9.]*\).*/\1/p')

# layout: how the collection is installed (and what ansible.cfg says).
#   beside    ansible-galaxy collection install -p collections, no ansible.cfg
#   cfg       collections_path = collections in ansible.cfg, a plain install
#   home      a plain install, no ansible.cfg: ~/.ansible/collections
layouts=(beside cfg home)

playbook() { # OPTION: the task's backup option as spelt
  cat <<EOF
---
- name: Print settings
  hosts: printers
  gather_facts: false
  tasks:
    - name: Photo defaults on the tk201
      ovprintconf.printer.settings:
        model: tk201
        $1: true
        settings:
          Media: Glossy
          Brightness: 5
EOF
}

# The admin's repository: ansible.cfg (for cfg), an inventory, the playbook,
# .ansible-lint as the README shows it; HOME of its own, no variable of ours.
setup() { # LAYOUT DIR
  local layout=$1 dir=$2
  mkdir -p "$dir/repo" "$dir/home"
  cd "$dir/repo"
  [[ $layout != cfg ]] || printf '[defaults]\ninventory = inventory.ini\ncollections_path = collections\n' >ansible.cfg
  printf '[printers]\nprint1.example.org\n' >inventory.ini
  printf -- '---\n# ansible-lint warns only about the args rule (still marked experimental):\n' >.ansible-lint
  printf -- '# a misspelt module option fails the lint.\nwarn_list: []\nexclude_paths:\n  - collections/\n' >>.ansible-lint
  case $layout in
  beside) install=(-p collections) ;;
  *) install=() ;;
  esac
  env -i PATH=/usr/bin:/bin HOME="$dir/home" LC_ALL=C.UTF-8 ansible-galaxy collection install "${install[@]}" "$tarball" \
    >"$dir/install.log" 2>&1 ||
    { cat "$dir/install.log"; fail "$layout: ansible-galaxy collection install"; }
  case $layout in
  home) [[ -d $dir/home/.ansible/collections/ansible_collections/ovprintconf/printer ]] ;;
  *) [[ -d $dir/repo/collections/ansible_collections/ovprintconf/printer ]] ;;
  esac || fail "$layout: not installed where expected: $(cat "$dir/install.log")"
}

lint() { # DIR [VAR=VALUE...]: ansible-lint as the admin runs it there
  local dir=$1
  shift
  (cd "$dir/repo" && env -i PATH=/usr/bin:/bin HOME="$dir/home" LC_ALL=C.UTF-8 "$@" ansible-lint --offline --nocolor) \
    >"$dir/lint" 2>&1
}

expect_lint() { # LAYOUT DIR [VAR=VALUE...]: fails on bakup, passes on backup
  local layout=$1 dir=$2 status=0
  shift 2
  playbook bakup >"$dir/repo/site.yml"
  lint "$dir" "$@" || status=$?
  [[ $status == 2 ]] || { cat "$dir/lint"; fail "$layout: ansible-lint ended $status on a misspelt option"; }
  # (Debian 12's ansible-lint names the module there, Debian 13's "(basic.py)".)
  grep -q "args\[module\]: Unsupported parameters for .* module: bakup\." "$dir/lint" ||
    { cat "$dir/lint"; fail "$layout: ansible-lint did not name the misspelt option"; }
  playbook backup >"$dir/repo/site.yml"
  lint "$dir" "$@" || { cat "$dir/lint"; fail "$layout: ansible-lint failed the playbook spelt right"; }
  ! grep -q -e "Unable to load module" -e "Ignored exception" "$dir/lint" ||
    { cat "$dir/lint"; fail "$layout: ansible-lint did not check the options"; }
}

for layout in "${layouts[@]}"; do
  dir="$work/$layout"
  setup "$layout" "$dir"
  if [[ $layout == home && $lint_version == 6.13.* ]]; then
    # The fault of this release: it passes without looking.
    playbook bakup >"$dir/repo/site.yml"
    lint "$dir" || { cat "$dir/lint"; fail "home: ansible-lint $lint_version failed: has its fault been fixed?"; }
    grep -q "Unable to load module ovprintconf.printer.settings" "$dir/lint" ||
      { cat "$dir/lint"; fail "home: ansible-lint $lint_version loads the module: has its fault been fixed?"; }
    expect_lint "home, ANSIBLE_COLLECTIONS_PATH naming ansible_collections" "$dir" \
      ANSIBLE_COLLECTIONS_PATH="$dir/home/.ansible/collections/ansible_collections"
    echo "admin lint: $layout: ansible-lint $lint_version cannot load it from ~/.ansible; the README's workaround works"
    continue
  fi
  expect_lint "$layout" "$dir"
  echo "admin lint: $layout: a misspelt option fails ansible-lint $lint_version"
done
