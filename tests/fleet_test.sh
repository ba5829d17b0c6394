#!/usr/bin/env bash
# The collection on a fleet of test hosts over ssh (scripts/fleet.sh --test:
# audit, first and second run, a refused value, one hand-edited host, become
# from an unprivileged login, --get on every host). First a fleet killed
# with SIGKILL midway (held after its first run, every host up): every
# process, namespace and mount it had is gone, and the fleet after it runs
# as ever.
# usage: fleet_test.sh SOURCE_DIR TOOL WORK_DIR   (TOOL built for /opt/orvane)
set -euo pipefail
src=$1 tool=$2 work=$3
fleet=("$src/scripts/fleet.sh")
inputs=("$tool" "$src/examples/opt/orvane" "$src/ansible")
rm -rf "$work"
mkdir -p "$work"

"${fleet[@]}" --hold --hosts 3 "${inputs[@]}" >"$work/killed.log" 2>&1 &
pid=$!
# Until its first run has ended (the audit): it then holds there, its hosts
# up, until it is killed; or it ends first, on a failure.
for _ in $(seq 1200); do
  grep -q '^audit' "$work/killed.log" && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if ! grep -q '^audit' "$work/killed.log"; then
  status=0
  wait "$pid" || status=$?
  cat "$work/killed.log"
  ((status == 77)) && exit 77
  echo "the fleet to kill did not reach its runs (status $status)"
  exit 1
fi

# A process is its pid and its start time (pids are reused); a namespace is
# its inode number, which a namespace made after the kill may reuse, so only
# processes started before the kill count as holding one of the fleet's.
started() { # PID: its start time in clock ticks since boot, or nothing
  local stat rest fields
  { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 0
  rest=${stat##*) }
  read -ra fields <<<"$rest"
  echo "${fields[19]}"
}

# What the fleet has now: every process in its PID namespace, and every
# namespace those processes are in but this test's own.
inside=$(pgrep -P "$pid" | head -n1)
[[ -n $inside ]] || { echo "no process inside the fleet's namespaces"; exit 1; }
fleet_pidns=$(readlink "/proc/$inside/ns/pid")
declare -A ns=() procs=()
sshds=0
for dir in /proc/[0-9]*; do
  p=${dir#/proc/}
  [[ $(readlink "$dir/ns/pid" 2>/dev/null) == "$fleet_pidns" ]] || continue
  ids=()
  # A process may end while it is looked at (ssh's come and go): its reads
  # then give nothing, and it is passed over below.
  for kind in net mnt; do ids+=("$(readlink "$dir/ns/$kind" 2>/dev/null || true)"); done
  since=$(started "$p")
  name=$(tr '\0' ' ' <"$dir/cmdline" 2>/dev/null) || true
  # Still the same process (still in the fleet's PID namespace) after the reads.
  [[ -n $since && $(readlink "$dir/ns/pid" 2>/dev/null) == "$fleet_pidns" ]] || continue
  procs[$p]=$since
  [[ $name != "sshd: "* ]] || sshds=$((sshds + 1))
  for id in "${ids[@]}" "$fleet_pidns"; do
    [[ -z $id || $id == "$(readlink "/proc/self/ns/${id%%:*}")" ]] || ns[$id]=1
  done
done
((sshds >= 3 && ${#ns[@]} >= 5)) ||
  { echo "the fleet had $sshds sshds and ${#ns[@]} namespaces, not 3 hosts'"; exit 1; }
killed_at=$(awk -v hz="$(getconf CLK_TCK)" '{ printf "%d", $1 * hz }' /proc/uptime)
kill -KILL "$pid"
wait "$pid" 2>/dev/null || true

# Gone: no process of the fleet, no older process in any of its
# namespaces, and no mount of one of them that would keep it alive.
left() {
  local p path id since patterns=()
  for p in "${!procs[@]}"; do
    [[ $(started "$p") != "${procs[$p]}" ]] || echo "process $p"
  done
  older() { since=$(started "$1") && [[ -n $since && $since -le $killed_at ]]; }
  while read -r path id; do
    [[ -n $id && -n ${ns[$id]-} ]] || continue
    p=${path#/proc/} && p=${p%%/*}
    ! older "$p" || echo "process $p in $id"
  done < <(find /proc/[0-9]*/ns -maxdepth 1 \( -name net -o -name mnt -o -name pid \) -printf '%p %l\n' 2>/dev/null)
  for id in "${!ns[@]}"; do patterns+=(-e "$id"); done
  while read -r path; do
    p=${path#/proc/} && p=${p%%/*}
    ! older "$p" || echo "a mount of one of its namespaces, seen by process $p"
  done < <(grep -lF "${patterns[@]}" /proc/[0-9]*/mountinfo 2>/dev/null)
}
for _ in $(seq 300); do
  [[ -z $(left) ]] && break
  sleep 0.1
done
[[ -z $(left) ]] || { echo "left behind by the killed fleet:"; left; exit 1; }
echo "a fleet killed midway had ${#procs[@]} processes ($sshds sshds) in ${#ns[@]} namespaces; none is left"

exec "${fleet[@]}" --test --hosts 8 "${inputs[@]}"
