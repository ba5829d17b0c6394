#!/usr/bin/env bash
# Tab completion of an installed ovprintconf_tk201 in new shells, started
# as their users start them, with nothing of ours in their environment (no
# XDG_DATA_DIRS, no fpath): bash with the .bashrc Debian gives a new user,
# zsh with compinit in its .zshrc (as the README says), fish as it comes.
# In bash and zsh a real Tab is typed on a terminal; fish is asked what it
# completes. "ovprintconf_tk201 -feed T" completes to Tray1 alone: the
# tk201 hides Tray2, which only the tool knows.
# usage: shells_complete.sh WORK_DIR   (ovprintconf_tk201 in /usr/local/bin or /usr/bin)
set -euo pipefail
work=$1
mkdir -p "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v ovprintconf_tk201 >/dev/null || PATH=/usr/local/bin:/usr/bin:/bin command -v ovprintconf_tk201 >/dev/null ||
  fail "no ovprintconf_tk201 installed"

# A new shell's environment in HOME $1: only what a login gives.
fresh=(env -i PATH=/usr/local/bin:/usr/bin:/bin LC_ALL=C.UTF-8 TERM=vt100)

# On a terminal (zsh's zpty): wait for the prompt, type the line and Tab,
# then go to the line's start and make it print what it became.
typed() { # HOME SHELL_COMMAND...
  local home=$1
  shift
  # shellcheck disable=SC2016  # zsh expands them
  timeout 300 zsh -fc '
    zmodload zsh/zpty
    zpty -b shell "${(q)@}"
    zpty -r shell out "*ready> " || exit 3
    zpty -w -n shell $'"'"'ovprintconf_tk201 -feed T\t\x01echo "OFFERED:" \n'"'"'
    zpty -r shell out "*OFFERED: *ready> " || exit 3
    print -r -- "$out"
    zpty -w shell exit
    zpty -d shell' zsh "${fresh[@]}" HOME="$home" "$@"
}

offered() { tr -d '\r' | sed -n 's/^OFFERED: ovprintconf_tk201 -feed \(.*\)$/\1/p' | sed 's/ *$//'; }

expect() { # SHELL OUTPUT_FILE
  [[ $(offered <"$2") == Tray1 ]] || { cat -v "$2"; fail "$1: Tab after 'ovprintconf_tk201 -feed T' did not give Tray1"; }
  echo "completion: $1: ovprintconf_tk201 -feed T -> Tray1"
}

if ! command -v zsh >/dev/null; then
  echo "skipped: bash and zsh (zsh, whose zpty types the keys, is not installed)"
elif [[ -f /usr/share/bash-completion/bash_completion ]]; then
  mkdir -p "$work/bash"
  cp /etc/skel/.bashrc "$work/bash/.bashrc"
  echo "PS1='ready> '" >>"$work/bash/.bashrc"
  typed "$work/bash" bash -i >"$work/bash.out" 2>&1 || { cat -v "$work/bash.out"; fail "bash did not run"; }
  expect bash "$work/bash.out"
else
  echo "skipped: bash (no bash-completion)"
fi

if command -v zsh >/dev/null; then
  mkdir -p "$work/zsh"
  # Without compinit, zsh completes no command's arguments, only file names.
  printf 'autoload -Uz compinit && compinit\nPS1="ready> "\n' >"$work/zsh/.zshrc"
  typed "$work/zsh" zsh -i >"$work/zsh.out" 2>&1 || { cat -v "$work/zsh.out"; fail "zsh did not run"; }
  expect zsh "$work/zsh.out"
else
  echo "skipped: zsh (not installed)"
fi

if command -v fish >/dev/null; then
  mkdir -p "$work/fish"
  "${fresh[@]}" HOME="$work/fish" fish --interactive -c 'complete -C "ovprintconf_tk201 -feed T"' >"$work/fish.out" 2>&1 ||
    { cat "$work/fish.out"; fail "fish did not run"; }
  [[ $(cut -f1 "$work/fish.out") == Tray1 ]] ||
    { cat "$work/fish.out"; fail "fish $(fish --version): 'ovprintconf_tk201 -feed T' completes to '$(cat "$work/fish.out")', not Tray1"; }
  echo "completion: $(fish --version): ovprintconf_tk201 -feed T -> Tray1"
else
  echo "skipped: fish (not installed)"
fi
