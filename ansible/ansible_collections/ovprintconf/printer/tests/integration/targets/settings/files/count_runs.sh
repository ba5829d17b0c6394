#!/usr/bin/env bash
# Runs the tool as its model command, noting each command line it is given
# (one line each) in $OV_RUNS_LOG.
# usage: count_runs.sh ARGS...   (with OV_TOOL, OV_NAME: ovprintconf_<model>, OV_RUNS_LOG)
set -u
echo "$*" >>"$OV_RUNS_LOG"
exec -a "$OV_NAME" "$OV_TOOL" "$@"
