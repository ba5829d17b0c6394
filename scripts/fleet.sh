#!/usr/bin/env bash
# The Ansible collection on a fleet of test hosts on this machine, over ssh.
# Each host is a network namespace on a private bridge with its own sshd and
# its own mount namespace holding its driver tree (/opt/orvane) and the tool
# installed in /usr/local/bin; the control runs ansible-playbook from a
# namespace of its own. The whole fleet lives in one PID, mount and network
# namespace that this script enters first: every sshd, namespace, mount and
# file of the fleet goes when it ends, however it ends (the kernel ends the
# namespace's processes when the script dies, even by SIGKILL).
#
# Timed (the default): an audit, a first run, a second run, a refused value
# and one hand-edited host, each with its wall time and its changed and
# failed counts; --compare runs the same settings through
# community.general.ini_file on the same fleet. --test asserts what each run
# must do, adds become from an unprivileged login, and reads every host's
# settings back with the tool's --get afterwards.
#
# --hold stops after the audit with every host up, until the fleet is
# killed: the clean-up test kills it there, so that the fleet it kills has
# not already ended however long its look at the fleet's processes takes.
#
# usage: fleet.sh [--test] [--compare] [--hold] [--hosts N] [--forks N] [--no-pipelining] TOOL SAMPLE_ROOT COLLECTIONS_PATH
#   TOOL: an ovprintconf built for /opt/orvane; SAMPLE_ROOT: a driver tree
#   with the tk201 (examples/opt/orvane); COLLECTIONS_PATH: the directory
#   holding ansible_collections/ovprintconf/printer.
# Exits 77 with its reason where the machine cannot make the fleet (not root,
# no network namespaces, no sshd, no Ansible) or OVPRINTCONF_SYSTEM_TESTS=0.
set -euo pipefail

test_mode=0 compare=0 hold=0 hosts=8 forks=50 pipelining=True
while (($#)); do
  case $1 in
    --test) test_mode=1 ;;
    --compare) compare=1 ;;
    --hold) hold=1 ;;
    --hosts) hosts=$2; shift ;;
    --forks) forks=$2; shift ;;
    --no-pipelining) pipelining=False ;;
    --inside) break ;;
    -*) echo "fleet.sh: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
  shift
done

skip() { echo "skipped: $*"; exit 77; }

if [[ ${1-} != --inside ]]; then
  (($# == 3)) || { sed -n 's/^# usage: /usage: /p' "$0" >&2; exit 2; }
  [[ $hosts =~ ^[1-9][0-9]*$ && $hosts -le 1000 ]] || { echo "fleet.sh: --hosts takes 1 to 1000" >&2; exit 2; }
  [[ ${OVPRINTCONF_SYSTEM_TESTS-} != 0 ]] || skip "OVPRINTCONF_SYSTEM_TESTS=0"
  ((EUID == 0)) || skip "the fleet needs root (network and mount namespaces)"
  for cmd in unshare ip /usr/sbin/sshd ssh ssh-keygen ansible-playbook /usr/bin/python3; do
    command -v "$cmd" >/dev/null || skip "$cmd is not installed"
  done
  ((test_mode == 0)) || command -v sudo >/dev/null || skip "sudo is not installed (become)"
  if ((compare)) && ! ansible-doc -t module community.general.ini_file >/dev/null 2>&1; then
    echo "fleet.sh: --compare needs community.general (Debian's package ansible)" >&2
    exit 2
  fi
  unshare --net --mount --pid --fork true 2>/dev/null || skip "this machine cannot make network, mount and PID namespaces"
  tool=$(realpath "$1") sample=$(realpath "$2") collections=$(realpath "$3")
  [[ -x $tool && -d $sample/tk201 && -d $collections/ansible_collections/ovprintconf/printer ]] ||
    { echo "fleet.sh: no tool at $1, tk201 under $2, or collection under $3" >&2; exit 2; }
  # --kill-child: when this process dies, the namespace's first process
  # gets SIGKILL, and with it every process in the namespace.
  again=(--hosts "$hosts" --forks "$forks")
  ((test_mode == 0)) || again+=(--test)
  ((compare == 0)) || again+=(--compare)
  ((hold == 0)) || again+=(--hold)
  [[ $pipelining == True ]] || again+=(--no-pipelining)
  exec unshare --net --mount --pid --fork --kill-child --mount-proc --propagation private -- \
    bash "$0" "${again[@]}" --inside "$tool" "$sample" "$collections"
fi
shift
tool=$1 sample=$2 collections=$3
start_all=$SECONDS

# Everything the fleet writes is on file systems of this mount namespace:
# the work tree under /opt (which also gives each host its /opt/orvane),
# and /run, /tmp, /root and /var/log, which sshd, sudo and Ansible write.
# The inputs are copied in first, before /tmp or /root hide them.
mount -t tmpfs -o mode=0755 fleet-opt /opt
work=/opt/fleet
mkdir -p "$work"/{prefix/bin,etc,ssh/authorized,control,hosts,log,coll} /opt/orvane
cp "$tool" "$work/prefix/bin/ovprintconf"
ln -s ovprintconf "$work/prefix/bin/ovprintconf_tk201"
cp -r "$sample/tk201" "$work/tk201"
cp -r "$collections/ansible_collections" "$work/coll/"
for dir in /run /tmp /root /var/log; do mount -t tmpfs -o mode=0755 "fleet-${dir##*/}" "$dir"; done
chmod 1777 /tmp
mkdir -m 0755 /run/sshd /run/netns
# The tool as make install puts it, on every host.
mount --bind "$work/prefix" /usr/local

# An unprivileged login for become: a user of this namespace's own
# /etc/passwd, allowed sudo without a password.
user=ovfleet
for f in passwd group shadow; do cp "/etc/$f" "$work/etc/$f"; done
echo "$user:x:47047:47047::$work/home:/bin/sh" >>"$work/etc/passwd"
echo "$user:x:47047:" >>"$work/etc/group"
echo "$user:*:19000:0:99999:7:::" >>"$work/etc/shadow"
for f in passwd group shadow; do mount --bind "$work/etc/$f" "/etc/$f"; done
mkdir -m 0700 "$work/home" && chown "$user:$user" "$work/home"
if [[ -d /etc/sudoers.d ]]; then
  mkdir -m 0755 "$work/etc/sudoers.d"
  echo "$user ALL=(ALL) NOPASSWD: ALL" >"$work/etc/sudoers.d/$user"
  chmod 0440 "$work/etc/sudoers.d/$user"
  mount --bind "$work/etc/sudoers.d" /etc/sudoers.d
fi

# Keys: one host key for the fleet (known to the control, checked), one
# login key for root and the user.
ssh-keygen -q -t ed25519 -N '' -C fleet-host -f "$work/ssh/host_key"
ssh-keygen -q -t ed25519 -N '' -C fleet-control -f "$work/ssh/id"
for u in root "$user"; do cp "$work/ssh/id.pub" "$work/ssh/authorized/$u"; done
echo "198.18.* $(cut -d' ' -f1,2 "$work/ssh/host_key.pub")" >"$work/ssh/known_hosts"
cat >"$work/ssh/sshd_config" <<EOF
Port 22
HostKey $work/ssh/host_key
AuthorizedKeysFile $work/ssh/authorized/%u
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
PermitRootLogin prohibit-password
StrictModes no
PidFile none
PrintMotd no
PrintLastLog no
UseDNS no
MaxStartups 100:30:200
Subsystem sftp internal-sftp
EOF

# The private bridge in the control's namespace; host i at 198.18.x.y.
ip link set lo up
ip link add fleetbr type bridge 2>/dev/null || skip "this kernel makes no bridge"
ip addr add 198.18.0.1/16 dev fleetbr
ip link set fleetbr up
address() { echo "198.18.$(($1 / 250 + 1)).$(($1 % 250 + 1))"; }
names=()
for i in $(seq 1 "$hosts"); do names+=("$(printf 'h%03d' "$i")"); done

rcfile() { echo "$work/hosts/$1/orvane/tk201/bin/inf/ovtk201rc"; }
# Each host's own settings, as the driver shipped them; one Brightness of
# its own, so that a host that read another's tree would show.
reset_trees() {
  local i=0 h
  for h in "${names[@]}"; do
    i=$((i + 1))
    # The tree's root stays: it is the host's mount point.
    mkdir -p "$work/hosts/$h/orvane"
    rm -rf "$work/hosts/$h/orvane/tk201"
    cp -r "$work/tk201" "$work/hosts/$h/orvane/"
    sed -i "s/^Brightness=.*/Brightness=$((i % 40 - 20))/" "$(rcfile "$h")"
  done
}
reset_trees

up_start=$SECONDS
i=0 sshds=()
for h in "${names[@]}"; do
  i=$((i + 1))
  ip netns add "$h"
  ip link add "v$i" type veth peer name eth0 netns "$h" 2>/dev/null || skip "this kernel makes no veth pair"
  ip link set "v$i" master fleetbr up
  ip -n "$h" addr add "$(address "$i")/16" dev eth0
  ip -n "$h" link set eth0 up
  ip -n "$h" link set lo up
  # The host's own mount namespace: its driver tree on /opt/orvane.
  # shellcheck disable=SC2016  # the inner shell's own arguments
  ip netns exec "$h" unshare --mount --propagation private -- \
    bash -c 'mount --bind "$1" /opt/orvane && exec /usr/sbin/sshd -D -e -f "$2" -o ListenAddress="$3"' \
    sshd "$work/hosts/$h/orvane" "$work/ssh/sshd_config" "$(address "$i")" >"$work/log/$h" 2>&1 &
  # ip netns exec, unshare and bash each exec the next: this is the sshd.
  sshds+=($!)
done
for h in "${names[@]}"; do
  for _ in $(seq 600); do
    grep -q "Server listening" "$work/log/$h" && break
    sleep 0.05
  done
  grep -q "Server listening" "$work/log/$h" || { echo "$h: sshd did not start:"; cat "$work/log/$h"; exit 1; }
done
echo "fleet: $hosts hosts up in $((SECONDS - up_start)) s"

# The control: ansible-playbook over ssh, with the host key checked.
export HOME=$work/control
cd "$work/control"
cat >ansible.cfg <<EOF
[defaults]
forks = $forks
collections_path = $work/coll
interpreter_python = /usr/bin/python3
retry_files_enabled = false
nocolor = true
local_tmp = $work/control/tmp
[ssh_connection]
pipelining = $pipelining
ssh_args = -o ControlMaster=auto -o ControlPersist=120s -o IdentityFile=$work/ssh/id -o IdentitiesOnly=yes -o UserKnownHostsFile=$work/ssh/known_hosts -o StrictHostKeyChecking=yes -o BatchMode=yes
EOF
export ANSIBLE_CONFIG=$work/control/ansible.cfg PATH=/usr/bin:/bin:/usr/sbin:/sbin
{
  echo "fleet:"
  echo "  vars:"
  echo "    ansible_user: root"
  echo "    printer_settings: {Media: Inkjet, Duplex: DuplexTumble, Brightness: 5, Contrast: -3}"
  echo "  hosts:"
  i=0
  for h in "${names[@]}"; do
    i=$((i + 1))
    echo "    $h: {ansible_host: $(address "$i")}"
  done
} >inventory.yml

# The model set once for the play: the collection's action group.
cat >site.yml <<'EOF'
- name: Print settings
  hosts: fleet
  gather_facts: false
  module_defaults:
    group/ovprintconf.printer.ovprintconf:
      model: tk201
  tasks:
    - name: Desired print settings
      ovprintconf.printer.settings:
        settings: "{{ printer_settings }}"
EOF
# The same settings with community.general.ini_file, one key a task.
cat >ini_file.yml <<'EOF'
- name: Print settings, key by key
  hosts: fleet
  gather_facts: false
  tasks:
    - name: Desired print settings
      community.general.ini_file:
        path: /opt/orvane/tk201/bin/inf/ovtk201rc
        section: tk201
        option: "{{ item.key }}"
        value: "{{ item.value }}"
        no_extra_spaces: true
        mode: "0666"
      loop: "{{ printer_settings | dict2items }}"
EOF

out=$work/control/out
# The CPU seconds the hosts spent: every process in a host's network
# namespace (sshds, sessions, shells, modules, the tool), with what the
# kernel added to each for the children it has reaped.
ticks=$(getconf CLK_TCK)
control_net=$(readlink /proc/self/ns/net)
host_cpu() {
  local dir total=0 stat
  for dir in /proc/[0-9]*; do
    [[ $(readlink "$dir/ns/net" 2>/dev/null) != "$control_net" ]] || continue
    stat=$(sed 's/^.*) //' "$dir/stat" 2>/dev/null) || continue
    [[ -n $stat ]] || continue
    total=$((total + $(awk '{ print $12 + $13 + $14 + $15 }' <<<"$stat")))
  done
  echo "$total"
}
runs=0
# play NAME PLAYBOOK ARGS...: one timed run; its summary line, and the
# per-host "changed failed" counts in $out.recap.
play() {
  local name=$1 playbook=$2 start=$EPOCHREALTIME cpu
  shift 2
  cpu=$(host_cpu)
  runs=$((runs + 1))
  ansible-playbook -i inventory.yml "$playbook" "$@" >"$out" 2>&1 || true
  sed -n 's/^\(h[0-9]*\) *: ok=[0-9]* *changed=\([0-9]*\) *unreachable=\([0-9]*\) *failed=\([0-9]*\).*/\1 \2 \3 \4/p' \
    "$out" | sort >"$out.recap"
  local changed failed unreachable
  changed=$(awk '$2 > 0' "$out.recap" | wc -l)
  failed=$(awk '$4 > 0' "$out.recap" | wc -l)
  unreachable=$(awk '$3 > 0' "$out.recap" | wc -l)
  printf '%-40s %6.1f s  host CPU %6.1f s  changed %4d  failed %4d  unreachable %d\n' "$name" \
    "$(awk -v now="$EPOCHREALTIME" -v start="$start" 'BEGIN { print now - start }')" \
    "$(awk -v now="$(host_cpu)" -v start="$cpu" -v hz="$ticks" 'BEGIN { print (now - start) / hz }')" \
    "$changed" "$failed" "$unreachable"
  # The first failure, shortened: what the failed hosts were told.
  ((failed == 0)) || echo "  first failure: $(grep -m1 -A1 -E "^(fatal|failed):" "$out" | tr "\n" " " | cut -c1-240)"
}

fail() { echo "FAIL: $*"; cat "$out"; exit 1; }
# expect CHANGED FAILED [HOST CHANGED FAILED]...: every host's recap.
expect() {
  local changed=$1 failed=$2 h want
  shift 2
  local -A special=()
  while (($#)); do special[$1]="$2 $3"; shift 3; done
  [[ $(wc -l <"$out.recap") == "$hosts" ]] || fail "$hosts hosts expected in the recap"
  for h in "${names[@]}"; do
    want=${special[$h]-$changed $failed}
    grep -qx "$h ${want% *} 0 ${want#* }" "$out.recap" || fail "$h: expected changed=${want% *} failed=${want#* }"
  done
}
fingerprints() { local h; for h in "${names[@]}"; do echo "$h $(stat -c %i "$(rcfile "$h")") $(md5sum <"$(rcfile "$h")")"; done; }
# count LINE: on how many hosts' output the exact line stands.
count() { grep -cxF -- "$1" "$out" || true; }

echo "ansible-core $(ansible --version | sed -n '1s/.*core \([0-9.]*\).*/\1/p'), forks $forks, pipelining $pipelining"
before=$(fingerprints)
play "audit (--check --diff)" site.yml --check --diff
if ((hold)); then
  sleep infinity &
  wait
fi
if ((test_mode)); then
  expect 1 0
  for line in '-Media=Plain' '+Media=Inkjet' '+Brightness=5' '+Contrast=-3' '+Duplex=DuplexTumble'; do
    [[ $(count "$line") == "$hosts" ]] || fail "diff line '$line' not on every host"
  done
  [[ $(fingerprints) == "$before" ]] || fail "check mode wrote a file"
fi
play "first run" site.yml
((test_mode == 0)) || expect 1 0
after=$(fingerprints)
play "second run" site.yml
if ((test_mode)); then
  expect 0 0
  [[ $(fingerprints) == "$after" ]] || fail "the second run rewrote a file"
fi
play "refused value (Brightness 80)" site.yml -e '{"printer_settings": {"Media": "Glossy", "Brightness": 80}}'
if ((test_mode)); then
  expect 0 1
  # The tool's line, its status and its advice, on every host.
  [[ $(grep -c '"msg": "Error: -brit 80 :out of setting range !!\\n-brit takes a whole number from -50 to 50".*"rc": 12' \
    "$out") == "$hosts" ]] || fail "not every host failed with the tool's line, advice and status 12"
  [[ $(fingerprints) == "$after" ]] || fail "a refused value changed a file"
fi
# By hand on one host: a second Media line and a changed Contrast.
edited=${names[$((hosts / 2))]}
printf 'Media=Glossy\n' >>"$(rcfile "$edited")"
sed -i 's/^Contrast=.*/Contrast=9/' "$(rcfile "$edited")"
play "one hand-edited host" site.yml --diff
if ((test_mode)); then
  expect 0 0 "$edited" 1 0
  [[ $(grep -c '^Media=' "$(rcfile "$edited")") == 1 && $(grep -cx 'Contrast=-3' "$(rcfile "$edited")") == 1 ]] ||
    fail "$edited: the hand edit was not undone"
  [[ $(count '-Media=Glossy') == 1 && $(count '+Contrast=-3') == 1 ]] || fail "the diff does not show the hand edit"
fi

if ((test_mode)); then
  # become: root through sudo from an unprivileged login, without
  # pipelining (modules go through the user's temporary files).
  ANSIBLE_PIPELINING=False play "become from $user" site.yml -e "ansible_user=$user" -b \
    -e '{"printer_settings": {"Contrast": 7}}'
  expect 1 0
  for h in "${names[@]}"; do
    if [[ $(stat -c %U "$(rcfile "$h")") != root ]] || ! grep -qx Contrast=7 "$(rcfile "$h")"; then
      fail "$h: become did not change the file as root"
    fi
  done
  # The login without become is refused by the tool (the settings file's
  # directory is root's), with the tool's own line.
  play "no become from $user" site.yml -e "ansible_user=$user" -e '{"printer_settings": {"Contrast": 1}}'
  expect 0 1
  grep -q '"msg": "Error: [^"]*ovtk201rc' "$out" || fail "no tool message for the unprivileged run"

  # Every host's own tool, over ssh, reads what the runs left in its own
  # tree: the play's values, and the Brightness each host started with
  # where the play did not set it.
  i=0 readers=()
  for h in "${names[@]}"; do
    i=$((i + 1))
    ssh -F /dev/null -o IdentityFile="$work/ssh/id" -o UserKnownHostsFile="$work/ssh/known_hosts" \
      -o StrictHostKeyChecking=yes -o BatchMode=yes "root@$(address "$i")" \
      'for key in Media Duplex Brightness Contrast; do ovprintconf_tk201 --get $key; done' >"$work/log/$h.get" 2>&1 &
    readers+=($!)
  done
  wait "${readers[@]}"
  for h in "${names[@]}"; do
    got=$(paste -sd' ' "$work/log/$h.get")
    [[ $got == "Inkjet DuplexTumble 5 7" ]] || fail "$h: --get says '$got'"
    for line in Media=Inkjet Duplex=DuplexTumble Brightness=5 Contrast=7; do
      grep -qx "$line" "$(rcfile "$h")" || fail "$h: the file lacks $line"
    done
  done
  echo "--get on every host agrees with its file"
fi

if ((compare)); then
  reset_trees
  play "ini_file: first run" ini_file.yml
  play "ini_file: second run" ini_file.yml
  play "ini_file: refused value (Brightness 80)" ini_file.yml -e '{"printer_settings": {"Media": "Glossy", "Brightness": 80}}'
  echo "ini_file wrote Brightness=80 on $(grep -lx 'Brightness=80' "$work"/hosts/*/orvane/tk201/bin/inf/ovtk201rc | wc -l) hosts"
  play "ini_file: first run again" ini_file.yml
  printf 'Media=Glossy\n' >>"$(rcfile "$edited")"
  play "ini_file: one hand-edited host" ini_file.yml
  echo "ini_file left $(grep -c '^Media=' "$(rcfile "$edited")") Media lines on the hand-edited host"
fi
echo "fleet: $hosts hosts, $runs runs in $((SECONDS - start_all)) s"
