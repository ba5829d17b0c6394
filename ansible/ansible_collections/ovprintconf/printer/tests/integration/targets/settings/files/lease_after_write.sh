#!/usr/bin/env bash
# Runs the tool as its model command; after an update that succeeded, the
# settings file's owner takes a write lease on the new file (as a program
# that watches it might), so that the module's read-back finds it busy. The
# holder's pid goes to $OV_LEASE_PIDFILE; the test ends it.
# usage: lease_after_write.sh ARGS...   (with OV_TOOL, OV_NAME: ovprintconf_<model>, OV_LEASE_PIDFILE)
set -u
status=0
(exec -a "$OV_NAME" "$OV_TOOL" "$@") || status=$?
rc=
prev=
for arg in "$@"; do
    [[ $prev == -rcfile ]] && rc=$arg
    prev=$arg
done
case " $* " in
*" --json "* | *" --dry-run "* | *" --get "*) exit "$status" ;;
esac
if ((status == 0)) && [[ -n $rc ]]; then
    # The holder must not keep the caller's pipes open.
    ready=$(mktemp)
    python3 -c '
import fcntl, os, signal, sys, time
signal.signal(signal.SIGIO, signal.SIG_IGN)  # the lease is not given up when asked
fd = os.open(sys.argv[1], os.O_RDONLY)
fcntl.fcntl(fd, fcntl.F_SETLEASE, fcntl.F_WRLCK)
open(sys.argv[2], "w").write("held")
time.sleep(120)
' "$rc" "$ready" </dev/null >/dev/null 2>&1 &
    echo $! >"$OV_LEASE_PIDFILE"
    for _ in $(seq 500); do [[ -s $ready ]] && break; sleep 0.01; done
    rm -f "$ready"
fi
exit "$status"
