#!/usr/bin/env bash
# The collection on a fleet of test hosts over ssh (scripts/fleet.sh --test:
# audit, first and second run, a refused value, one hand-edited host, become
# from an unprivileged login, --get on every host). First a fleet killed
# with SIGKILL in the middle of its runs: every process, namespace and mount
# it had is gone, and the fleet after it runs as ever.
# usage: fleet_test.sh SOURCE_DIR TOOL WORK_DIR   (TOOL built for /opt/orvane)
set -euo pipefail
src=$1 tool=$2 work=$3
fleet=("$src/scripts/fleet.sh")
inputs=("$tool" "$src/examples/opt/orvane" "$src/ansible")
rm -rf "$work"
mkdir -p "$work"

"${fleet[@]}" --hosts 3 "${inputs[@]}" >"$work/killed.log" 2>&1 &
pid=$!
# Until its first run has ended (the audit), or it ends first.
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

# What the fleet has now: every process in its PID namespace, and every
# namespace those processes are in but this test's own.
inside=$(pgrep -P "$pid" | head -n1)
[[ -n $inside ]] || { echo "no process inside the fleet's namespaces"; exit 1; }
fleet_pidns=$(readlink "/proc/$inside/ns/pid")
declare -A ns=()
pids=()
for dir in /proc/[0-9]*; do
  [[ $(readlink "$dir/ns/pid" 2>/dev/null) == "$fleet_pidns" ]] || continue
  pids+=("${dir#/proc/}")
  for kind in net mnt pid; do
    id=$(readlink "$dir/ns/$kind" 2>/dev/null) || continue
    [[ $id == "$(readlink "/proc/self/ns/$kind")" ]] || ns[$id]=1
  done
done
sshds=$(for p in "${pids[@]}"; do tr '\0' ' ' <"/proc/$p/cmdline" 2>/dev/null; echo; done | grep -c '^sshd: ' || true)
((sshds >= 3 && ${#ns[@]} >= 5)) ||
  { echo "the fleet had $sshds sshds and ${#ns[@]} namespaces, not 3 hosts'"; exit 1; }
kill -KILL "$pid"
wait "$pid" 2>/dev/null || true

# Gone: no process of the fleet, no process in any of its namespaces, and
# no mount of a namespace anywhere that would keep one alive.
left() {
  local dir id
  for dir in /proc/[0-9]*; do
    for kind in net mnt pid; do
      id=$(readlink "$dir/ns/$kind" 2>/dev/null) || continue
      [[ -z ${ns[$id]-} ]] || echo "process ${dir#/proc/} in $id"
    done
  done
  for id in "${!ns[@]}"; do
    grep -lF -- "$id" /proc/[0-9]*/mountinfo 2>/dev/null | sed "s|^|mount of $id in |"
  done
}
for _ in $(seq 300); do
  [[ -z $(left) ]] && break
  sleep 0.1
done
[[ -z $(left) ]] || { echo "left behind by the killed fleet:"; left; exit 1; }
echo "a fleet killed midway had ${#pids[@]} processes ($sshds sshds) in ${#ns[@]} namespaces; none is left"

exec "${fleet[@]}" --test --hosts 8 "${inputs[@]}"
