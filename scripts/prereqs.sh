#!/usr/bin/env bash
# Makes sure the Debian packages a make target needs are installed: installs
# the missing ones when run as root, and otherwise names the command to run.
# usage: prereqs.sh TARGET...   (build, demo, test, check, fuzz, bench, package, fresh, ansible)
set -euo pipefail

packages=()
add_packages() {
for target in "$@"; do
  case $target in
    build) packages+=(cmake make g++) ;;
    # What the README's step after make demo uses: the man page and tab completion.
    demo) packages+=(man-db bash-completion) ;;
    test) packages+=(cmake make g++ libgtest-dev nlohmann-json3-dev pkgconf strace acl e2fsprogs mount bash-completion zsh fish man-db groff-base
                     ansible-core ansible-lint python3 python3-pytest python3-pytest-xdist python3-pytest-forked python3-mock python3-voluptuous pylint pycodestyle yamllint lintian build-essential
                     debhelper dpkg-dev binutils git util-linux)
          # The fleet test's hosts: an sshd each, sudo for become; the crash
          # test's FUSE recorder and file systems. Not where the system tests
          # are off (the fresh chroots), which need neither.
          [[ ${OVPRINTCONF_SYSTEM_TESTS-} == 0 ]] ||
            packages+=(openssh-server openssh-client sudo iproute2 fuse3 libfuse3-dev xfsprogs btrfs-progs) ;;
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
}
add_packages "$@"

find_missing() {
  missing=()
  local p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
  done
  ((${#missing[@]} == 0)) || mapfile -t missing < <(printf '%s\n' "${missing[@]}" | sort -u)
}
find_missing
((${#missing[@]})) || exit 0

# Two runs at once (two clones, make bench beside make test) take turns, as
# apt allows one at a time: root's run starts again holding a lock on dpkg's
# directory (flock(1) takes a directory, so nothing is created for it; dpkg
# and apt lock files of their own), and so installs only what the other run
# left missing.
if ((EUID == 0)) && [[ -z ${OVPRINTCONF_PREREQS_TURN:-} && -d /var/lib/dpkg ]] && command -v flock >/dev/null; then
  OVPRINTCONF_PREREQS_TURN=1 exec flock /var/lib/dpkg bash "$0" "$@"
fi
# One command on both paths: what root runs here is what a user is told.
install=(apt-get install -y --no-install-recommends "${missing[@]}")
if ((EUID == 0)); then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # apt's and dpkg's progress go to a log, shown only when they fail; another
  # apt (an unattended upgrade) is waited for.
  log=$(mktemp)
  if ! { apt-get update -qq && "${install[@]}" -qq -o DPkg::Lock::Timeout=600; } >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    exit 1
  fi
  rm -f "$log"
else
  # One trip to root: a user's first make demo, make or make test names
  # what the demo, its next steps and make test need, all in one line.
  first_hour=''
  for target in "$@"; do
    case $target in build | demo | test) first_hour=1 ;; esac
  done
  if [[ -n $first_hour ]]; then
    add_packages build demo test
    find_missing
    install=(apt-get install -y --no-install-recommends "${missing[@]}")
  fi
  echo "missing packages; as root, run: apt-get update && ${install[*]}" >&2
  [[ -z $first_hour ]] || echo "(that is all that make demo, the steps after it and make test need)" >&2
  exit 1
fi
