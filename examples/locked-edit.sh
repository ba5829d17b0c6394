#!/usr/bin/env bash
# Runs a command that changes an ovprintconf settings file while holding the
# lock the tool takes on it, so that neither loses the other's change.
# usage: locked-edit.sh PATH COMMAND [ARG...]
# The command gets PATH as its last argument, for example:
#   locked-edit.sh /opt/orvane/tk201/bin/inf/ovtk201rc sed -i 's/^Media=.*/Media=Plain/'
set -eu
[ $# -ge 2 ] || { echo "usage: $0 PATH COMMAND [ARG...]" >&2; exit 2; }
path=$1
shift
while :; do
    exec 9<"$path"
    flock 9
    # A run may have replaced the file while we waited for its lock: a lock
    # is only worth holding on the file the path still names. flock(1)
    # alone does not look again.
    [ "$path" -ef /dev/fd/9 ] && break
    exec 9<&-
done
# The lock stays with this shell until the command ends; the command does
# not inherit the descriptor, so nothing it leaves running keeps it.
"$@" "$path" 9<&-
