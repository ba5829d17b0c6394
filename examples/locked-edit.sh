#!/usr/bin/env bash
# Runs a command that changes an ovprintconf settings file while holding the
# lock the tool takes on it, so that neither loses the other's change.
# usage: locked-edit.sh PATH COMMAND [ARG...]
# The command gets PATH as its last argument and must change the file where
# it stands, for example:
#   locked-edit.sh /opt/orvane/tk201/bin/inf/ovtk201rc \
#       sh -c 'new=$(sed "s/^Media=.*/Media=Plain/" "$1") && printf "%s\n" "$new" >"$1"' sh
# A command that replaces the file instead (sed -i, an editor that saves by
# rename, mv) leaves the lock on the old file after its first replacement:
# the script says so, but the tool's runs no longer wait for the rest of the
# command. To change a setting, run the tool itself rather than this script.
#
# Like the tool, it waits for the lock at most LOCK_WAIT seconds (the tool's
# default, 10) and then ends with status 13; it refuses anything but a
# regular file with status 1; and it passes SIGINT, SIGTERM and SIGHUP on to
# the command and keeps the lock until the command has ended.
set -eu
[ $# -ge 2 ] || { echo "usage: $0 PATH COMMAND [ARG...]" >&2; exit 2; }
path=$1
shift
wait_seconds=${LOCK_WAIT:-10}
deadline=$((SECONDS + wait_seconds))

cannot_open() { echo "Error: $path :cannot open file !!" >&2; exit 1; }

while :; do
    # Opening a FIFO or a device would block or have effects of its own.
    [ -f "$path" ] || cannot_open
    exec 9<"$path" || cannot_open
    [ -f /dev/fd/9 ] || cannot_open
    left=$((deadline - SECONDS))
    if [ "$left" -lt 0 ] || ! flock -w "$left" 9; then
        echo "Error: $path :settings file is locked by another run !!" >&2
        exit 13
    fi
    # A run may have replaced the file while we waited for its lock: a lock
    # is only worth holding on the file the path still names. flock(1)
    # alone does not look again.
    [ "$path" -ef /dev/fd/9 ] && break
    exec 9<&-
done

# The command runs in a process group of its own (set -m), so that the
# signals a person or a service manager sends reach it through this script,
# which holds the lock until the command has ended. The command does not
# inherit the lock's descriptor, so nothing it leaves running keeps it.
set -m
"$@" "$path" 9<&- &
command_pid=$!
for signal in INT TERM HUP; do
    # shellcheck disable=SC2064  # the signal's name is fixed here
    trap "kill -$signal $command_pid 2>/dev/null || :" "$signal"
done
status=0
while :; do
    # wait returns early (above 128) when a trapped signal arrives.
    wait "$command_pid" && status=0 || status=$?
    kill -0 "$command_pid" 2>/dev/null || break
done
if ! [ "$path" -ef /dev/fd/9 ]; then
    echo "locked-edit.sh: the command replaced $path instead of changing it in place;" \
        "the lock did not cover it after that" >&2
fi
exit "$status"
