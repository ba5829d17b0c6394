#!/usr/bin/env bash
# The fully static tool's code stays within its budget: what links in the
# C++ streams and their locales (an <fstream> or <iostream> anywhere) about
# doubles it, and a binary that large no longer starts within the small
# address spaces it answers in. The budget is the size of the code and the
# read-only data (size's "text"): BUDGET_BYTES with the toolchain it was set
# on, whose floor (static_floor.cpp: what the C and C++ runtimes alone link)
# was FLOOR_BYTES there. Another toolchain's runtime is larger or smaller;
# the tool's own part, its text beyond the floor's, is what is held to
# BUDGET_BYTES - FLOOR_BYTES everywhere.
# usage: static_text_test.sh TOOL FLOOR BUDGET_BYTES FLOOR_BYTES
set -euo pipefail
tool=$1 floor=$2 budget=$3 reference=$4
fail() { echo "FAIL: $*" >&2; exit 1; }

text_of() {
  file -L "$1" | grep -q 'statically linked' || fail "$1 is not statically linked"
  local text
  text=$(size "$1" | awk 'NR == 2 { print $1 }')
  [[ $text =~ ^[0-9]+$ ]] || fail "size gave no text size for $1"
  echo "$text"
}
text=$(text_of "$tool")
floor_text=$(text_of "$floor")
own=$((text - floor_text)) allowed=$((budget - reference))
(( own <= allowed )) ||
  fail "$tool has $text bytes of text, $own beyond the runtime's $floor_text: over its $allowed (a budget of $budget where the runtime is $reference)"
echo "$tool: $text bytes of text, $own beyond the runtime's $floor_text; at most $allowed ($budget where the runtime is $reference)"
