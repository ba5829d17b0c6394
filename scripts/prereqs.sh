#!/usr/bin/env bash
# Makes sure the Debian packages a make target needs are installed: installs
# the missing ones when run as root, and otherwise names the command to run.
# usage: prereqs.sh TARGET...   (build, test, check, fuzz, bench, package, fresh, ansible)
set -euo pipefail

packages=()
for target in "$@"; do
  case $target in
    build) packages+=(cmake make g++) ;;
    test) packages+=(cmake make g++ libgtest-dev nlohmann-json3-dev pkgconf strace acl bash-completion man-db groff-base
                     ansible-core ansible-lint python3 python3-pytest python3-pytest-xdist python3-pytest-forked python3-mock python3-voluptuous pylint pycodestyle yamllint lintian build-essential
                     debhelper dpkg-dev binutils git) ;;
    check) packages+=(clang libclang-rt-14-dev clang-tidy clang-format cppcheck shellcheck) ;;
    fuzz) packages+=(clang libclang-rt-14-dev) ;;
    bench) packages+=(valgrind hyperfine libbenchmark-dev python3 git dpkg-dev) ;;
    package) packages+=(build-essential dpkg-dev debhelper cmake g++ pkgconf bash-completion libgtest-dev
                        nlohmann-json3-dev lintian git) ;;
    fresh) packages+=(mmdebstrap git util-linux) ;;
    ansible) packages+=(ansible-core python3) ;;
    *) echo "prereqs.sh: unknown target $target" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
((${#missing[@]})) || exit 0
mapfile -t missing < <(printf '%s\n' "${missing[@]}" | sort -u)

# One command on both paths: what root runs here is what a user is told.
install=(apt-get install -y --no-install-recommends "${missing[@]}")
if ((EUID == 0)); then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # apt's and dpkg's progress go to a log, shown only when they fail.
  log=$(mktemp)
  if ! { apt-get update -qq && "${install[@]}" -qq; } >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    exit 1
  fi
  rm -f "$log"
else
  echo "missing packages; as root, run: apt-get update && ${install[*]}" >&2
  exit 1
fi
