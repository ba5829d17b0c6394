#!/usr/bin/env bash
# The fully static tool's code stays within its budget: what links in the
# C++ streams and their locales (an <fstream> or <iostream> anywhere) about
# doubles it, and a binary that large no longer starts within the small
# address spaces it answers in. The budget is the size of the code and the
# read-only data (size's "text").
# usage: static_text_test.sh TOOL BUDGET_BYTES
set -euo pipefail
tool=$1 budget=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

file -L "$tool" | grep -q 'statically linked' || fail "$tool is not statically linked"
text=$(size "$tool" | awk 'NR == 2 { print $1 }')
[[ $text =~ ^[0-9]+$ ]] || fail "size gave no text size for $tool"
(( text <= budget )) || fail "$tool has $text bytes of text, over its budget of $budget"
echo "$tool: $text bytes of text, budget $budget"
