#!/usr/bin/env bash
# Runs the example playbook on this machine alone: three "hosts" that are all
# this machine (connection local), each with a settings file of its own in a
# scratch copy of the sample driver tree. An audit, a real run, and a second
# run that changes nothing.
# usage: try-locally.sh TOOL SAMPLE_ROOT DEMO_DIR   (TOOL is built with DEMO_DIR/opt/orvane as its root)
set -euo pipefail
tool=$1 sample=$2 demo=$3
here=$(cd "$(dirname "$0")" && pwd)
[[ -n $demo ]] || { echo "try-locally.sh: no demo directory" >&2; exit 2; }

rm -rf "${demo:?}/opt" "${demo:?}/ansible"
mkdir -p "$demo/opt/orvane" "$demo/ansible/bin" "$demo/ansible/rc"
cp -R "$sample/." "$demo/opt/orvane/"
for model in tk101 tk201; do ln -s "$tool" "$demo/ansible/bin/ovprintconf_$model"; done

# The inventory: each host is this machine with a settings file of its own.
# The example's group_vars/printers.yml applies (the group's name); the hosts
# are not named after its host_vars, which would send them to /srv, so the
# tk101 of host_vars/print2.yml is set here.
inventory=$demo/ansible/inventory.yml
{
  echo "printers:"
  echo "  vars:"
  echo "    ansible_connection: local"
  echo "    ansible_python_interpreter: $(command -v python3)"
  echo "  hosts:"
  for host in local1 local2 local3; do
    model=tk201
    [[ $host != local2 ]] || model=tk101
    cp "$demo/opt/orvane/$model/bin/inf/ov${model}rc" "$demo/ansible/rc/$host"
    echo "    $host:"
    echo "      printer_rcfile: $demo/ansible/rc/$host"
    echo "      ovprintconf_executable: $demo/ansible/bin/ovprintconf_$model"
    [[ $model == tk201 ]] || echo "      printer_model: tk101"
    [[ $model == tk201 ]] || echo "      printer_settings: {Media: Glossy, Brightness: 10}"
  done
} >"$inventory"

export ANSIBLE_COLLECTIONS_PATH="$here/../../ansible" ANSIBLE_RETRY_FILES_ENABLED=0 ANSIBLE_HOST_KEY_CHECKING=0
playbook() {
  printf '\n$ ansible-playbook -i inventory.yml site.yml %s\n' "$*"
  ansible-playbook -i "$inventory" "$here/site.yml" "$@"
}
playbook --check --diff
playbook
playbook
echo
echo "The settings files are in $demo/ansible/rc (local2 is a tk101)."
