#!/usr/bin/env bash
# Runs every fuzz target for SECONDS each, from the checked-in seeds plus a
# scratch corpus in the build directory (new inputs land there, so the
# checked-in corpus stays small). A finding stops with a non-zero status and
# leaves the crashing input in the build directory.
# usage: run.sh BUILD_DIR SECONDS [TARGET...]
set -euo pipefail
build=$1 seconds=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
targets=("$@")
if ((${#targets[@]} == 0)); then
    # One target per fuzz_*.cpp, as fuzz/CMakeLists.txt builds them.
    for source in "$here"/fuzz_*.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi
for t in "${targets[@]}"; do
    scratch="$build/fuzz-corpus/$t"
    mkdir -p "$scratch" "$build/fuzz-artifacts"
    echo "== $t for ${seconds}s"
    log="$build/fuzz-artifacts/$t.log"
    status=0
    "$build/fuzz/$t" -max_total_time="$seconds" -max_len=4096 -dict="$here/ovprintconf.dict" \
        -artifact_prefix="$build/fuzz-artifacts/$t-" -print_final_stats=1 "$scratch" "$here/corpus/$t" >"$log" 2>&1 ||
        status=$?
    # The fuzzer's own summary, without the targets' messages and progress.
    grep -v -e '^Error: ' -e '^#' -e '^INFO:' -e '# Uses: ' -e 'Recommended dictionary' "$log" || true
    if compgen -G "$build/fuzz-artifacts/$t-*" >/dev/null; then
        echo "finding in $t: $(ls "$build/fuzz-artifacts/$t-"*)" >&2
        exit 1
    fi
    # A target that could not run at all (missing, or refused its options).
    if ((status != 0)); then
        echo "$t ended with status $status; see $log" >&2
        exit 1
    fi
done
