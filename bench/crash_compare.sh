#!/usr/bin/env bash
# The power-cut side-by-side: the crash test's recorder and replayer (see
# docs/crash-testing.md) on the same file systems for what users would use
# instead of the tool (sed -i, git config --file, a plain rewrite by a
# shell redirection) beside the tool's own save, and the table of their
# crash states into bench/crash-results.md. As root; it takes a minute or
# two.
# usage: bench/crash_compare.sh [BUILD]    (default build; make test builds it)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
((EUID == 0)) || { echo "crash_compare.sh: needs root (loop devices, mounts, FUSE)" >&2; exit 1; }
scripts/prereqs.sh test
cmake -S . -B "$build" >/dev/null
cmake --build "$build" --target crash_test_tools -j "$(nproc)" >/dev/null
table=$(mktemp)
trap 'rm -f "$table"' EXIT
# ext4 also without its flush of data renamed over a file (noauto_da_alloc),
# as some systems mount it.
OVPRINTCONF_SYSTEM_TESTS=1 bash tests/crash/crash_test.sh --compare --tools "$build/tests/crash" \
  --recorder "$build/tests/crash/crash_recorder" --root "$build/crash-root" --work "$build/tests/crash/compare" \
  --fs "ext4 ext4:noauto_da_alloc xfs btrfs" --table "$table"
{
  echo "# Power cut during one change of a setting: crash states"
  echo
  echo "$(date -u +%Y-%m-%d), Linux $(uname -r); $(mkfs.xfs -V | head -n1), btrfs-progs $(btrfs --version | sed 's/.* v//'),"
  echo "e2fsprogs $(dpkg-query -W -f='${Version}' e2fsprogs), $(sed --version | head -n1), $(git --version)."
  echo "Made by \`bench/crash_compare.sh\`; the method is in [docs/crash-testing.md](../docs/crash-testing.md)."
  echo
  echo "Each writer changes \`Media=Plain\` to \`Media=Glossy\` in the settings file of a fresh"
  echo "file system. A state is what a power cut at one crash point leaves; \"after status 0\""
  echo "counts the states of a power cut after the writer had ended with status 0, and how"
  echo "many of them hold the change."
  echo
  cat "$table"
} >bench/crash-results.md
echo "wrote bench/crash-results.md"
