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
# regular file with status 1; and it passes SIGINT, SIGQUIT, SIGTERM and
# SIGHUP on to the command and keeps the lock until the command has ended;
# a command that such a signal ended ends the script by the same signal.
# The command may read the terminal (an editor that saves in place, a
# prompt): it runs in the foreground.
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

# The command runs in the script's own process group: where the script has
# the terminal, so has the command (it can read it), and it stops and
# continues with the script (Ctrl-Z, fg). What the script is sent it passes
# on; a signal from the terminal (Ctrl-C) reaches both, so the command may
# see it twice. The script ends only once the command has, so it holds the
# lock until then. The command does not inherit the lock's descriptor, so
# nothing it leaves running keeps it.
#
# It is started with &, so that the traps run while it lives. A shell
# without job control gives such a command /dev/null for its input and has
# it ignore SIGINT and SIGQUIT; the subshell undoes both: the command reads
# what the script reads, and has the signal actions the script was given
# (one the caller ignores stays ignored).
command_pid=
pending=
received=
# shellcheck disable=SC2317  # called by the traps
pass_on() {
    received="$received $1"
    if [ -n "$command_pid" ]; then kill -s "$1" "$command_pid" 2>/dev/null || :; else pending="$pending $1"; fi
}
for signal in INT QUIT TERM HUP; do
    # shellcheck disable=SC2064  # the signal's name is fixed here
    trap "pass_on $signal" "$signal"
done
{ exec 8<&0; } 2>/dev/null || exec 8</dev/null  # no input: none for the command either
(
    trap - INT QUIT
    exec "$@" "$path" <&8 8<&- 9<&-
) &
command_pid=$!
exec 8<&-
for signal in $pending; do kill -s "$signal" "$command_pid" 2>/dev/null || :; done
while :; do
    # wait returns early (above 128) when a trapped signal arrives; it
    # blocks while the command is stopped. 127: not our child any more.
    wait "$command_pid" && status=0 || status=$?
    if [ "$status" -eq 127 ] || ! kill -0 "$command_pid" 2>/dev/null; then break; fi
done
if ! [ "$path" -ef /dev/fd/9 ]; then
    echo "locked-edit.sh: the command replaced $path instead of changing it in place;" \
        "the lock did not cover it after that" >&2
fi
# A command ended by a signal the script was sent ends the script by that
# signal too, once the lock is released and with nothing removed, so that a
# loop around the script stops as it stops around the command itself. A
# signal the caller ignored cannot be trapped, so it is never among them.
# bash ignores its own SIGQUIT, so the process sends the signal as sh.
if [ "$status" -gt 128 ]; then
    for signal in $received; do
        if [ "$(kill -l "$status")" = "$signal" ]; then
            exec 9<&-
            trap - "$signal"
            exec sh -c 'kill -s "$1" "$$"; exit "$2"' sh "$signal" "$status"
        fi
    done
fi
exit "$status"
