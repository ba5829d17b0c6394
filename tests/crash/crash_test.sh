#!/usr/bin/env bash
# The power-cut crash test. For each file system (and mount option), each
# writer and each schedule: a small sparse image is made and given a
# settings file; a loop device is attached
# (buffered, losetup --direct-io=off) to that image as served by the
# recorder, a FUSE file system that logs every write and flush the loop
# device sends; the writer changes the settings file on it; the replayer
# then rebuilds the image at every crash point of the log, and each such
# image is mounted read-write (its journal replays), its settings file
# classified (old whole, new whole, missing, empty, other; the mode, owner
# and ACL the old file had; no stray or leftover scratch file) and the file
# system's checker run read-only. Writers that must hold leave only old or
# new, and new in every state after they ended with status 0; the broken
# ones (a rewrite in place with one final fsync, the tool without its file
# or its directory sync) must each be caught on some file system.
#
# The schedules: after (the writer alone; another program syncs once it has
# ended), sync-during (the writer held at each of its fsyncs while another
# program writes and syncs a file of its own) and idle (held at each fsync
# until the kernel's timers have sent the disk something, or the file
# system's commit interval has passed). Each case (file system, writer,
# schedule) records in a mount namespace of its own, several at a time.
#
# Everything runs in a mount and PID namespace of its own: however the run
# ends, even killed, its mounts and its recorder go with it; the loop
# devices of a killed run are detached by the next run.
#
# usage: crash_test.sh --tools DIR --recorder PATH --root DIR --work DIR
#                      [--fs "ext4 xfs btrfs"] [--writers "..."] [--schedules "..."]
#                      [--jobs N] [--table FILE] [--compare]
# --compare: the side-by-side of other writers (bench/crash_compare.sh); it
# reports and asserts nothing.
set -euo pipefail

tools='' recorder='' root='' work='' inside=0 compare=0 table='' kill_check=1 one='' run_dir=''
filesystems='ext4 ext4:noauto_da_alloc ext4:data=journal xfs btrfs'
writers='' schedules=''
# Cases at a time: twice the cores, as a case mostly waits (for its
# writer's holds, the recorder, the mounts).
jobs=${OVPRINTCONF_CRASH_JOBS:-$((2 * $(nproc)))}
args=("$@")
while (($#)); do
  case $1 in
    --tools) tools=$2; shift 2 ;;
    --recorder) recorder=$2; shift 2 ;;
    --root) root=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --fs) filesystems=$2; shift 2 ;;
    --writers) writers=$2; shift 2 ;;
    --schedules) schedules=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --one) one=$2; shift 2 ;;
    --run-dir) run_dir=$2; shift 2 ;;
    --table) table=$2; shift 2 ;;
    --compare) compare=1; shift ;;
    --no-kill-check) kill_check=0; shift ;;
    --inside) inside=1; shift ;;
    *) echo "crash_test.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
[[ -n $tools && -n $root && -n $work ]] || { echo "crash_test.sh: --tools, --root and --work are needed" >&2; exit 2; }
if [[ -z $writers ]]; then
  if ((compare)); then
    writers='ours sed-i git-config plain-rewrite'
  else
    writers='update reset start-over twice in-place no-file-sync no-directory-sync'
  fi
fi
if [[ -z $schedules ]]; then
  if ((compare)); then schedules=after; else schedules='after sync-during idle'; fi
fi
tools=$(realpath -m "$tools") root=$(realpath -m "$root") work=$(realpath -m "$work")
[[ -z $recorder ]] || recorder=$(realpath -m "$recorder")
# One seed for every run: the same crash states each time.
seed=${OVPRINTCONF_CRASH_SEED:-1}
model=tk101
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
fixture=$source_dir/examples/opt/orvane/$model/bin/inf

skip() {
  echo "SKIP: $*"
  exit 77
}
# Every wait below polls against a bound that only catches a hang.

# The recording's loop device is noted in the work tree before it is
# attached: one killed between the attach and the mount, before it could
# be told to go by itself, is detached by the next run if it is still the
# recorder's image, wherever its mount was.
noted_loops() { [[ ! -s $work/loops ]] || cat "$work/loops"; }
# is_ours DEV [WORK]: DEV is attached to a recorder's image of WORK's runs.
is_ours() {
  local back
  back=$(losetup -l -n -O BACK-FILE "$1" 2>/dev/null) || return 1
  back=${back%"${back##*[![:space:]]}"}
  [[ $back == "${2:-$work}"/*/fuse/image || $back == /image ]]
}
sweep_loops() {
  local dev
  while read -r dev; do
    is_ours "$dev" || continue
    echo "detaching $dev, left by an earlier run"
    losetup -d "$dev" || true
  done < <(noted_loops)
  rm -f "$work/loops"
}

if ((!inside)); then
  [[ ${OVPRINTCONF_SYSTEM_TESTS:-1} != 0 ]] || skip "OVPRINTCONF_SYSTEM_TESTS=0: the system tests run once, elsewhere"
  ((EUID == 0)) || skip "needs root (loop devices, mounts, FUSE)"
  [[ -n $recorder && -x $recorder ]] || skip "the recorder was not built (libfuse3-dev and pkgconf missing at configure time)"
  [[ -c /dev/fuse ]] || skip "no /dev/fuse"
  [[ -e /dev/loop-control ]] || skip "no /dev/loop-control"
  for cmd in losetup unshare setpriv nsenter fusermount3 mkfs.ext4 e2fsck mkfs.xfs xfs_repair mkfs.btrfs btrfs strace python3 setfacl getfacl; do
    command -v "$cmd" >/dev/null || skip "$cmd is missing (scripts/prereqs.sh test installs it)"
  done
  for spec in fuse $filesystems; do
    fs=${spec%%:*}
    grep -qw "$fs" /proc/filesystems || modprobe "$fs" 2>/dev/null || true
    grep -qw "$fs" /proc/filesystems || skip "the kernel has no $fs"
  done
  # A new namespace must be possible (not in every container), with its
  # mounts private: in a chroot of a plain directory the root is no mount
  # point, whose propagation cannot be changed, and the test's mounts
  # would reach the host's namespace.
  if ! unshare --mount --pid --fork --mount-proc true 2>/dev/null; then
    mountpoint -q / || skip "the root directory is no mount point (a chroot of a plain directory): its mounts" \
      "cannot be made private; bind-mount the chroot's directory on itself before entering it"
    skip "cannot make a mount and PID namespace here"
  fi
  mkdir -p "$work"
  sweep_loops
  ((compare == 0)) || kill_check=0
  if ((kill_check)); then
    # A run killed while it records must leave nothing behind that breaks
    # the next run: its namespace takes its mounts, its recorder and its
    # loop device along.
    killed=$work/killed
    rm -rf "$killed"
    bash "$0" --tools "$tools" --recorder "$recorder" --root "$root" --work "$killed" --fs ext4 --writers update \
      --schedules after --no-kill-check >"$work/killed.log" 2>&1 &
    pid=$!
    tries=0
    until [[ -e $killed/phase ]]; do
      ((++tries < 30000)) || { cat "$work/killed.log"; echo "FAIL: the run to be killed never recorded"; exit 1; }
      sleep 0.01
    done
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null || true
    noted=$(work=$killed noted_loops)
    # Its loop device goes once the namespace's mount has.
    tries=0
    while read -r dev; do
      while [[ -n $dev ]] && is_ours "$dev" "$killed"; do
        ((++tries < 6000)) || { echo "FAIL: a killed run left $dev attached"; exit 1; }
        sleep 0.01
      done
    done <<<"$noted"
    # What it left: no process (the kernel ends a namespace's processes
    # when its first one dies, a moment later).
    left_processes() {
      local f
      for f in /proc/[0-9]*/cmdline; do
        [[ $(tr '\0' ' ' 2>/dev/null <"$f") != *"$killed"* ]] || echo "${f%/cmdline}"
      done
    }
    tries=0
    while [[ -n $(left_processes) ]]; do
      ((++tries < 6000)) || { echo "FAIL: a killed run left processes: $(left_processes)"; exit 1; }
      sleep 0.01
    done
    # The next ordinary run: it must work, and leave nothing attached.
    if ! bash "$0" --tools "$tools" --recorder "$recorder" --root "$root" --work "$killed" --fs ext4 --writers update \
      --schedules after --no-kill-check >"$work/killed.log" 2>&1; then
      cat "$work/killed.log"
      echo "FAIL: the run after a killed one failed"
      exit 1
    fi
    for dev in $noted $(work=$killed noted_loops); do
      ! is_ours "$dev" "$killed" || { echo "FAIL: $dev is still attached after the run that followed a killed one"; exit 1; }
    done
    echo "a run killed while it recorded left no mount, process or loop device, and the run after it passed:"
    grep -e '^detaching' -e '^ext4 update after' "$work/killed.log" || true
    rm -rf "$killed" "$work/killed.log"
  fi
  # However this process ends, the namespace's first process is killed,
  # and with it every process and mount of the namespace: told to end, it
  # kills it; killed, the kernel sends unshare the death signal asked for,
  # and unshare's end kills its child (--kill-child). unshare itself holds
  # off SIGINT and SIGTERM.
  setpriv --pdeathsig KILL unshare --mount --propagation private --pid --fork --mount-proc --kill-child \
    bash "$0" --inside "${args[@]}" &
  namespace=$!
  # shellcheck disable=SC2317 # called from the traps
  on_signal() {
    kill -KILL "$namespace" 2>/dev/null || true
    wait "$namespace" 2>/dev/null || true
    exit "$1"
  }
  trap 'on_signal 130' INT
  trap 'on_signal 143' TERM
  trap 'on_signal 129' HUP
  status=0
  wait "$namespace" || status=$?
  exit "$status"
fi

# From here on: inside the namespace.
rc_rel=$model/bin/inf/ov${model}rc
func_rel=$model/bin/inf/ov${model}func
rc_name=ov${model}rc

if [[ -z $one ]]; then
  # The cases, several at a time, each in a mount namespace of its own (the
  # tool's builds all save under one driver root, mounted anew by each).
  run_dir=$(mktemp -d "$work/run.XXXXXX")
  # shellcheck disable=SC2317 # called from the traps
  cleanup_all() {
    local status=$?
    trap - EXIT
    # The cases' mounts went with their namespaces; their loop devices
    # with their file systems, or here.
    sweep_loops
    rm -rf "$run_dir"
    exit "$status"
  }
  trap cleanup_all EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  trap 'exit 129' HUP
  cases=()
  for fs in $filesystems; do
    for schedule in $schedules; do
      # The idle schedule waits for the kernel's timers: ext4's journal
      # commits every 5 s, XFS's log and Btrfs's transactions every 30 s,
      # longer than a test can idle at each sync; there it is ext4's.
      [[ $schedule != idle || $fs == ext4* ]] || continue
      for writer in $writers; do
        # Beyond the default mount options and the writer left alone: the
        # update (whose save --reset shares) and the broken writers, and two
        # saves in a row where another program syncs. The save that starts
        # over is held by strace, not at its syncs.
        if [[ $fs == *:* || $schedule != after ]]; then
          case $writer in
            reset | start-over) continue ;;
            twice) [[ $schedule != idle ]] || continue ;;
          esac
        fi
        # The idle ones first: their waits overlap the others' work.
        if [[ $schedule == idle ]]; then cases=("$fs/$writer/$schedule" "${cases[@]}"); else cases+=("$fs/$writer/$schedule"); fi
      done
    done
  done
  running=0 failures=0
  for c in "${cases[@]}"; do
    if ((running >= jobs)); then
      wait -n || true
      ((--running))
    fi
    name=${c//[:,=\/]/-}
    unshare --mount --propagation private bash "$0" "${args[@]}" --inside --one "$c" --run-dir "$run_dir" \
      >"$run_dir/$name.out" 2>&1 &
    ((++running))
  done
  wait || true
  # In the order of the file systems, schedules and writers, whatever
  # order they ran and ended in.
  results=$run_dir/results
  : >"$results"
  mapfile -t ordered < <(for fs in $filesystems; do for schedule in $schedules; do for writer in $writers; do
    [[ " ${cases[*]} " != *" $fs/$writer/$schedule "* ]] || echo "$fs/$writer/$schedule"
  done; done; done)
  for c in "${ordered[@]}"; do
    name=${c//[:,=\/]/-}
    cat "$run_dir/$name.out"
    if [[ -s $run_dir/$name.row ]]; then
      cat "$run_dir/$name.row" >>"$results"
    else
      echo "FAIL: $c: the case ended without a result"
      ((++failures))
    fi
    if [[ -e $run_dir/$name.failed ]]; then ((++failures)); fi
  done
  rm -f "$work/phase"

  header='| file system | schedule | writer | status | crash states | old | first save | new | missing | empty | other | access | scratch | after status 0: new | checker complaints | holds |'
  rule='|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|'
  echo
  echo "Crash states of one save (seed $seed):"
  echo "$header"
  echo "$rule"
  cat "$results"
  [[ -z $table ]] || { echo "$header"; echo "$rule"; cat "$results"; } >"$table"

  ((compare)) && exit 0
  # Each broken writer must be seen bad by the crash states on at least one
  # file system: the table says where.
  echo
  for writer in in-place no-file-sync no-directory-sync; do
    [[ " $writers " == *" $writer "* ]] || continue
    where=$(awk -F' [|] ' -v w="$writer" '$3 == w && $NF ~ /^no/ { sub(/^[|] /, "", $1); printf "%s%s %s", sep, $1, $2; sep = ", " }' "$results")
    if [[ -z $where ]]; then
      echo "FAIL: $writer: every crash state held on every file system and schedule tried"
      ((++failures))
    else
      echo "$writer: caught on $where"
    fi
  done
  ((failures == 0)) || { echo "crash test: $failures failures"; exit 1; }
  echo "crash test: every writer as it must be"
  exit 0
fi

# One case, in a mount namespace of its own: FS[:OPTIONS]/WRITER/SCHEDULE.
IFS=/ read -r spec writer schedule <<<"$one"
name=${one//[:,=\/]/-}
recorder_pid=''
recording_loop=''
d=$run_dir/$name
# shellcheck disable=SC2317 # called from the traps
cleanup() {
  local status=$?
  trap - EXIT INT TERM HUP
  local m
  # Innermost first: the file systems, then the recorder's mount.
  while read -r m; do umount -l "$m" 2>/dev/null || true; done < <(findmnt -rn -o TARGET | grep -F -e "$d" -e "$root" | sort -r)
  [[ -z $recording_loop ]] || losetup -d "$recording_loop" 2>/dev/null || true
  [[ -z $recorder_pid ]] || { kill -TERM "$recorder_pid" 2>/dev/null || true; wait "$recorder_pid" 2>/dev/null || true; }
  rm -rf "$d"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# Sparse images, as small as each file system allows.
declare -A image_size=([ext4]=32M [xfs]=300M [btrfs]=128M)
# The file system's commit interval, which the idle schedule waits out.
declare -A commit_interval=([ext4]=5 [xfs]=30 [btrfs]=30)
make_fs() {
  case $1 in
    ext4) mkfs.ext4 -q -F "$2" ;;
    xfs) mkfs.xfs -q -f "$2" ;;
    btrfs) mkfs.btrfs -q -f "$2" >/dev/null ;;
  esac
}
# mount_options FS [EXTRA]
mount_options() {
  local options=defaults
  # Copies of one image share its UUID.
  [[ $1 != xfs ]] || options=nouuid
  echo "$options${2:+,$2}"
}
check_fs() {
  case $1 in
    ext4) e2fsck -f -n "$2" ;;
    xfs) xfs_repair -n -f "$2" ;;
    btrfs) btrfs check --readonly "$2" ;;
  esac
}
forget_btrfs() { [[ $1 != btrfs ]] || btrfs device scan --forget >/dev/null 2>&1 || true; }

# What a writer starts from: the sample settings, with choices a reset
# changes back; an owner, group, mode and ACL of its own, which every save
# keeps and every crash state must show.
old_settings() {
  case $1 in
    reset) sed -e 's/^Media=Plain$/Media=Glossy/' -e 's/^Contrast=0$/Contrast=4/' "$fixture/ov${model}rc" ;;
    *) cat "$fixture/ov${model}rc" ;;
  esac
}
populate() {
  mkdir -p "$1/$model/bin/inf"
  cp "$fixture/ov${model}func" "$1/$func_rel"
  old_settings "$2" >"$1/$rc_rel"
  chown 1234:2345 "$1/$rc_rel"
  chmod 0664 "$1/$rc_rel"
  setfacl -m u:4321:rw,g:5432:r "$1/$rc_rel"
  sync -f "$1/$rc_rel"
}
# The mode, owner, group and ACL of a file, as one line.
access_of() { echo "$(stat -c '%a %u:%g' "$1") $(getfacl -cpn "$1" 2>/dev/null | tr '\n' ' ')"; }

tool_for() {
  case $1 in
    no-file-sync) echo "$tools/ovprintconf_crash_no_file_sync" ;;
    no-directory-sync) echo "$tools/ovprintconf_crash_no_directory_sync" ;;
    *) echo "$tools/ovprintconf_crash" ;;
  esac
}

# The same-size edit in place that makes a save start over.
edit_in_place() {
  local rc=$1 at
  at=$(grep -bo '^Brightness=0$' "$rc" | cut -d: -f1)
  printf 'Brightness=5' | dd of="$rc" bs=1 seek="$at" conv=notrunc status=none
}

# held SCHEDULE MNT COMMAND...: runs COMMAND; with sync-during or idle, its
# every fsync is held (OVPRINTCONF_CRASH_HOLD, answered by go-N) while
# another program writes and syncs a file of its own on MNT, or until the
# kernel's timers have sent the disk something (the recorder's log grew) or
# the file system's commit interval has passed. Its status is COMMAND's.
held() {
  local schedule=$1 mnt=$2
  shift 2
  if [[ $schedule == after ]]; then
    "$@"
    return
  fi
  local hold=$d/hold
  rm -rf "$hold"
  mkdir -p "$hold"
  # Its own standard input (a here-document), not the /dev/null of a job.
  OVPRINTCONF_CRASH_HOLD=$hold "$@" <&0 &
  local pid=$! n=0 held_n tries
  while kill -0 "$pid" 2>/dev/null; do
    held_n=$(cat "$hold/held" 2>/dev/null || true)
    if [[ -n $held_n && $held_n != "$n" ]]; then
      n=$held_n
      case $schedule in
        sync-during)
          echo "sync $n" >>"$mnt/other"
          sync -d "$mnt/other"
          ;;
        idle)
          local size0 size
          size0=$(stat -c %s "$d/log" 2>/dev/null || echo 0)
          tries=0
          while ((++tries <= (commit_interval[$fs] + 2) * 20)); do
            size=$(stat -c %s "$d/log" 2>/dev/null || echo 0)
            [[ $size == "$size0" ]] || break
            sleep 0.05
          done
          ;;
      esac
      : >"$hold/go-$n"
    fi
    sleep 0.005
  done
  wait "$pid"
}

# run_writer WRITER DRIVER_ROOT BIN_DIR SCHEDULE MARK: changes the settings
# file under DRIVER_ROOT as WRITER does; its status is the writer's. MARK
# is told when the first of two saves in a row has ended. The tool's builds
# find DRIVER_ROOT compiled in; the others are given the path.
run_writer() {
  local writer=$1 bin=$3 schedule=$4 mark=$5 rc=$2/$rc_rel
  local prog=$bin/ovprintconf_$model
  case $writer in
    update | ours | no-file-sync | no-directory-sync) held "$schedule" "$2" "$prog" -md Glossy ;;
    reset) held "$schedule" "$2" "$prog" --reset ;;
    twice)
      # The first save is durable at its own exit, whatever the second does.
      held "$schedule" "$2" "$prog" -md Glossy || return
      echo "the first save ended with status 0" >"$mark"
      held "$schedule" "$2" "$prog" -cont 3
      ;;
    start-over)
      # The save is held in its first fsync (its scratch file written)
      # while the file it read is edited in place; let go, it finds the
      # edit and starts over on it.
      local status_file=$bin/status
      rm -f "$status_file"
      # shellcheck disable=SC2016 # the inner shell expands them
      STATUS_FILE=$status_file strace -f -qq -o /dev/null -e trace=fsync -e inject=fsync:delay_enter=60000000:when=1 \
        sh -c '"$0" "$@"; echo $? >"$STATUS_FILE"' "$prog" -cont 3 &
      local tracer=$!
      local tries=0
      until compgen -G "$rc.ovprintconf-new.*" >/dev/null; do
        ((++tries < 6000)) || { kill "$tracer"; echo "the save never wrote its scratch file" >&2; return 1; }
        sleep 0.01
      done
      edit_in_place "$rc"
      kill -KILL "$tracer"
      wait "$tracer" 2>/dev/null || true
      tries=0
      until [[ -s $status_file ]]; do
        ((++tries < 6000)) || { echo "the save never ended" >&2; return 1; }
        sleep 0.01
      done
      return "$(cat "$status_file")"
      ;;
    in-place)
      # Truncates and rewrites the file where it stands, with one fsync at
      # the end (held there as the tool's are).
      held "$schedule" "$2" python3 - "$rc" <<'PY'
import os, sys, time
path = sys.argv[1]
with open(path, "rb") as f:
    text = f.read().replace(b"Media=Plain\n", b"Media=Glossy\n")
fd = os.open(path, os.O_WRONLY | os.O_TRUNC)
os.write(fd, text)
hold = os.environ.get("OVPRINTCONF_CRASH_HOLD")
if hold:
    with open(os.path.join(hold, "held"), "w") as f:
        f.write("1\n")
    while not os.path.exists(os.path.join(hold, "go-1")):
        time.sleep(0.002)
os.fsync(fd)
os.close(fd)
PY
      ;;
    sed-i) sed -i 's/^Media=Plain$/Media=Glossy/' "$rc" ;;
    git-config) git config --file "$rc" "$model.Media" Glossy ;;
    plain-rewrite)
      # What a script does: read, change, write back with a redirection.
      local text
      text=$(sed 's/^Media=Plain$/Media=Glossy/' "$rc")
      printf '%s\n' "$text" >"$rc"
      ;;
  esac
}

# classify FILE: what a crash left at the settings path, by its bytes.
classify() {
  if [[ ! -e $1 ]]; then echo missing
  elif [[ ! -s $1 ]]; then echo empty
  elif cmp -s "$1" "$d/expect/old" || { [[ -e $d/expect/old-edited ]] && cmp -s "$1" "$d/expect/old-edited"; }; then echo old
  elif cmp -s "$1" "$d/expect/new"; then echo new
  elif [[ -e $d/expect/mid ]] && cmp -s "$1" "$d/expect/mid"; then echo mid
  else echo other
  fi
}
# allowed CLASS AFTER: whether a state after AFTER of the writer's ends may
# hold CLASS: before the first, old or any save's; after the first of two,
# the first's (mid) or the second's; after the last, the new one.
allowed() {
  case $1 in
    new) return 0 ;;
    mid) (($2 < 2)) ;;
    old) (($2 == 0)) ;;
    *) return 1 ;;
  esac
}

fs=${spec%%:*} extra=''
[[ $spec != *:* ]] || extra=${spec#*:}
mkdir -p "$d/store" "$d/fuse" "$d/mnt" "$d/bin" "$d/expect"
img=$d/store/fs.img
truncate -s "${image_size[$fs]}" "$img"
make_fs "$fs" "$img" >/dev/null
ln -s "$(tool_for "$writer")" "$d/bin/ovprintconf_$model"

# What old and new are: the writer on a copy in memory.
mount -t tmpfs -o size=4M tmpfs "$root"
populate "$root" "$writer"
cp "$root/$rc_rel" "$d/expect/old"
if [[ $writer == start-over ]]; then
  edit_in_place "$root/$rc_rel"
  cp "$root/$rc_rel" "$d/expect/old-edited"
  "$d/bin/ovprintconf_$model" -cont 3
elif [[ $writer == twice ]]; then
  "$d/bin/ovprintconf_$model" -md Glossy
  cp "$root/$rc_rel" "$d/expect/mid"
  "$d/bin/ovprintconf_$model" -cont 3
else
  run_writer "$writer" "$root" "$d/bin" after /dev/null >/dev/null
fi
cp "$root/$rc_rel" "$d/expect/new"
umount "$root"
if cmp -s "$d/expect/old" "$d/expect/new"; then echo "$writer changes nothing" >&2; exit 1; fi

# The image before the recording: its settings file the old one.
mount -t "$fs" -o "loop,$(mount_options "$fs" "$extra")" "$img" "$root"
populate "$root" "$writer"
access_of "$root/$rc_rel" >"$d/expect/access"
umount "$root"
forget_btrfs "$fs"
cp --sparse=always "$img" "$d/base.img"

# The recording: mount, the writer, a mark once it has ended, unmount.
# The recorder mounts in a mount namespace of its own, reached through
# /proc/PID/root: when a killed run's namespaces go, the file system on
# the loop device must never be unmounted (and so write) by the exit of
# the very process that answers those writes, or both would wait for
# good, and with them every process that asks a loop device its status.
unshare --mount --propagation private "$recorder" "$img" "$d/log" "$d/fuse" &
recorder_pid=$!
fuse=/proc/$recorder_pid/root$d/fuse
tries=0
until [[ -e $fuse/image ]]; do
  ((++tries < 6000)) || { echo "the recorder did not start" >&2; exit 1; }
  sleep 0.01
done
# The first free device may be taken by another case (or another test)
# between the look and the attach: look again, after a pause of a random
# length so that racers part. The bound only catches a machine without one.
for ((tries = 0; tries < 200; ++tries)); do
  dev=$(losetup -f)
  echo "$dev" >>"$work/loops"
  if losetup --direct-io=off "$dev" "$fuse/image" 2>/dev/null; then
    recording_loop=$dev
    break
  fi
  sleep "0.0$((RANDOM % 90 + 10))"
done
[[ -n $recording_loop ]] || { echo "no loop device could be attached" >&2; exit 1; }
# Buffered: the loop device turns a flush into an fsync of the image.
[[ $(losetup -l -n -O DIO "$recording_loop" | tr -d ' ') == 0 ]] || { echo "the loop device does direct I/O" >&2; exit 1; }
mount -t "$fs" -o "$(mount_options "$fs" "$extra")" "$recording_loop" "$root"
# Detached now, the device goes when its file system is unmounted, by
# this run or with its namespace, however the run ends.
losetup -d "$recording_loop"
echo "recording $spec $writer $schedule" >"$work/phase"
status=0
run_writer "$writer" "$root" "$d/bin" "$schedule" "$fuse/mark" >/dev/null || status=$?
echo "ended with status $status" >"$fuse/mark"
# Then another program syncs a file of its own, as on any busy system:
# that commits the journal with whatever the writer left in it.
echo other >>"$root/other"
sync -d "$root/other"
umount "$root"
recording_loop=''
forget_btrfs "$fs"
# The loop device lets go of the image when it has detached.
tries=0
while losetup -j "$fuse/image" | grep -q .; do
  ((++tries < 6000)) || { echo "the loop device did not detach" >&2; exit 1; }
  sleep 0.01
done
# Unmounted, the recorder writes out its log and ends. The unmount is made
# in its mount namespace and at its root (-r): entering a namespace alone
# would leave a chroot, where our paths name something else.
nsenter -t "$recorder_pid" -m -r fusermount3 -u "$d/fuse"
wait "$recorder_pid" || { echo "the recorder failed" >&2; exit 1; }
recorder_pid=''
: >"$work/$name.states"
log_stats=$("$tools/crash_replay" stats "$d/log")
saves=1
[[ $writer != twice ]] || saves=2

# Every crash state.
declare -A count=([old]=0 [mid]=0 [new]=0 [missing]=0 [empty]=0 [other]=0 [access]=0 [scratch]=0)
n=0 after=0 after_new=0 checker_complaints=0 first_bad=''
expected_access=$(cat "$d/expect/access")
while IFS=$'\t' read -r id ends what; do
  "$tools/crash_replay" build "$d/log" "$seed" "$id" "$d/base.img" "$d/state.img"
  bad=''
  if mount -t "$fs" -o "loop,$(mount_options "$fs" "$extra")" "$d/state.img" "$d/mnt" 2>"$d/mount.err"; then
    class=$(classify "$d/mnt/$rc_rel")
    allowed "$class" "$ends" || bad="$class"
    # The file a save leaves has the old one's mode, owner and ACL.
    if [[ $class == old || $class == mid || $class == new ]] &&
      [[ $(access_of "$d/mnt/$rc_rel") != "$expected_access" ]]; then
      ((++count[access]))
      bad+="${bad:+, }$class with access $(access_of "$d/mnt/$rc_rel") for $expected_access"
    fi
    # Beside it, at most the scratch file of a save still going: none
    # after the last has ended, nothing else at all.
    scratch=0 stray=''
    for f in "$d/mnt/$model/bin/inf"/* "$d/mnt/$model/bin/inf"/.[!.]*; do
      [[ -e $f || -L $f ]] || continue
      case ${f##*/} in
        "$rc_name" | "ov${model}func") ;;
        "$rc_name".ovprintconf-new.??????) ((++scratch)) ;;
        *) stray+=" ${f##*/}" ;;
      esac
    done
    if [[ -n $stray ]] || ((scratch > 1 || (scratch && ends >= saves))); then
      ((++count[scratch]))
      bad+="${bad:+, }beside it:${stray}$( ((scratch)) && echo " $scratch scratch file(s)")"
    fi
    umount "$d/mnt"
  else
    class=other
    bad="does not mount: $(head -c 200 "$d/mount.err")"
  fi
  forget_btrfs "$fs"
  if ! check_fs "$fs" "$d/state.img" >"$d/check.log" 2>&1; then
    ((++checker_complaints))
    bad+="${bad:+, }the checker complains: $(grep -m1 -v '^$' "$d/check.log" || true)"
  fi
  ((++count[$class]))
  printf '%s\t%s\t%s\t%s\n' "$id" "$ends" "$class" "$what${bad:+ BAD: $bad}" >>"$work/$name.states"
  ((++n))
  if ((ends >= saves)); then
    ((++after))
    [[ $class != new ]] || ((++after_new))
  fi
  [[ -z $bad || -n $first_bad ]] || first_bad="state $id ($what, after $ends of $saves ends): $bad"
done < <("$tools/crash_replay" list "$d/log" "$seed")

holds=yes
[[ -z $first_bad && $status == 0 ]] || holds=no
mid_count=-
[[ $writer != twice ]] || mid_count=${count[mid]}
printf '| %s | %s | %s | %s | %d | %d | %s | %d | %d | %d | %d | %d | %d | %d of %d | %d | %s |\n' "$spec" "$schedule" \
  "$writer" "$status" "$n" "${count[old]}" "$mid_count" "${count[new]}" "${count[missing]}" "${count[empty]}" \
  "${count[other]}" "${count[access]}" "${count[scratch]}" "$after_new" "$after" "$checker_complaints" "$holds" >"$d.row"
echo "$spec $writer $schedule: $log_stats; $n states; holds: $holds${first_bad:+; first: $first_bad}"
((compare)) && exit 0
case $writer in
  in-place | no-file-sync | no-directory-sync) [[ $holds == yes ]] || echo "$spec $writer $schedule: caught, as it must be" ;;
  *) [[ $holds == yes ]] || { echo "FAIL: $spec $writer $schedule: $first_bad (status $status)"; : >"$d.failed"; } ;;
esac
exit 0
