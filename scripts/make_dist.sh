#!/usr/bin/env bash
# make dist: the release tarball ovprintconf-VERSION.tar.gz of the tracked
# files (without debian/, which is the Debian package's own), reproducible:
# every entry dated at the commit's time, sorted by name, owned by 0:0 with
# no names, modes as git keeps them, gzip without a name or time. VERSION is
# cmake/version.cmake's, with its ~dev mark and its commit between releases
# (ovprintconf-1.2.1~dev+20270105030112.ga9c66dd0f1.tar.gz); a released
# version is packed only from its release commit, proved so by the whole
# history, and a clean tree. The tarball carries cmake/tarball-commit.txt,
# the commit's time and hash, so that unpacked without a history it still
# says the same version. Then,
# unless --no-check, it unpacks the tarball on its own, builds it and runs
# the unit and end-to-end tests there. Prints the tarball's path.
# usage: make_dist.sh [--no-check] SOURCE_DIR OUT_DIR
set -euo pipefail
check=1
if [[ ${1:-} == --no-check ]]; then check=0; shift; fi
src=$(cd "$1" && pwd) out=$2
# The tarball is made of what git tracks: an unpacked tarball has no list.
if ! git -C "$src" rev-parse --verify -q HEAD >/dev/null 2>&1 ||
  [[ $(git -C "$src" rev-parse --show-toplevel) != "$src" ]]; then
  echo "make_dist: $src is no git clone: the release tarball is made from the repository's tracked files" >&2
  exit 1
fi
version=$("$src/scripts/version_check.sh" "$src")
name=ovprintconf-$version
mkdir -p "$out"
out=$(cd "$out" && pwd)
tarball="$out/$name.tar.gz"
# The commit's time; the tracked files as they are in the work tree, so that
# a release is made from a clean tree and a developer can try one.
when=$(git -C "$src" log -1 --format=%ct)
if [[ -n $(git -C "$src" status --porcelain --untracked-files=no) ]]; then
  [[ $version == *~* ]] || { echo "make_dist: $version is a release: its tarball is made from the release commit" \
    "as committed, and the work tree has uncommitted changes" >&2; exit 1; }
  echo "make_dist: the work tree has uncommitted changes: they are in the tarball, dated as the last commit" >&2
fi
(cd "$src" && git ls-files -z | grep -zv '^debian/' | while IFS= read -r -d '' f; do
  [[ -e $f || -L $f ]] && printf '%s\0' "$f"
done) >"$out/files"
# Modes from git, not the umask of the clone: executable or not.
tar_options=(--sort=name --format=gnu --mtime="@$when" --owner=0 --group=0 --numeric-owner --mode='u=rwX,go=rX'
  --transform="s,^,$name/,")
tar -C "$src" --null -T "$out/files" "${tar_options[@]}" -cf "$out/$name.tar"
# The commit, which an unpacked tarball has no history to tell.
stamp=$(mktemp -d)
mkdir "$stamp/cmake"
TZ=UTC git -C "$src" log -1 --date=format-local:%Y%m%d%H%M%S --format='%cd %H' >"$stamp/cmake/tarball-commit.txt"
tar -C "$stamp" "${tar_options[@]}" -rf "$out/$name.tar" cmake/tarball-commit.txt
rm -rf "$stamp"
gzip -9n <"$out/$name.tar" >"$tarball.tmp"
mv "$tarball.tmp" "$tarball"
rm -f "$out/files" "$out/$name.tar"
if ((check)); then
  # The tarball on its own, nothing from the clone: configure, build, and
  # make test's unit and end-to-end tests (the install, the package and the
  # collection, which take minutes, are make test's in the unpacked tree).
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  tar -C "$work" -xzf "$tarball"
  echo "make_dist: building $name on its own and running its unit and end-to-end tests (log: $out/dist-check.log)" >&2
  {
    cmake -S "$work/$name" -B "$work/build" &&
      cmake --build "$work/build" -j "${JOBS:-$(nproc)}" &&
      ctest --test-dir "$work/build" -L '^(unit|e2e)$' --output-on-failure -j "${JOBS:-$(nproc)}"
  } >"$out/dist-check.log" 2>&1 || { tail -n 40 "$out/dist-check.log" >&2; exit 1; }
  grep -E 'tests passed' "$out/dist-check.log" >&2
fi
echo "$tarball"
