#!/usr/bin/env bash
# Builds the Debian package from a configured and built tree: installs into
# a staging root under /usr, adds the package's documentation, and packs it
# with dpkg-deb. Reproducible: every date comes from the last commit
# (SOURCE_DATE_EPOCH), owners are root, and the file order is fixed.
# usage: build_deb.sh SOURCE_DIR BUILD_DIR VERSION REVISION MAINTAINER
set -euo pipefail
src=$1 build=$2 upstream=$3 revision=$4 maintainer=$5
version="$upstream-$revision"
umask 022
export LC_ALL=C TZ=UTC

if [[ -z ${SOURCE_DATE_EPOCH-} ]]; then
  SOURCE_DATE_EPOCH=$(git -C "$src" log -1 --format=%ct 2>/dev/null || stat -c %Y "$src/CMakeLists.txt")
fi
export SOURCE_DATE_EPOCH
arch=$(dpkg --print-architecture)
stage="$build/deb-root"
deb="$build/ovprintconf_${version}_${arch}.deb"

rm -rf "$stage"
DESTDIR="$stage" cmake --install "$build" --prefix /usr --strip >/dev/null
# What dh_strip would also drop.
strip --remove-section=.comment --remove-section=.note "$stage/usr/bin/ovprintconf"

doc="$stage/usr/share/doc/ovprintconf"
mkdir -p "$doc" "$stage/usr/share/lintian/overrides" "$stage/DEBIAN"
sed "s|@MAINTAINER@|$maintainer|" "$src/packaging/copyright" >"$doc/copyright"
{
  printf 'ovprintconf (%s) unstable; urgency=medium\n\n' "$version"
  printf '  * Release %s.\n\n' "$upstream"
  printf ' -- %s  %s\n' "$maintainer" "$(date -R -d "@$SOURCE_DATE_EPOCH")"
} | gzip -9n >"$doc/changelog.Debian.gz"
cp "$src/packaging/lintian-overrides" "$stage/usr/share/lintian/overrides/ovprintconf"

# Installed-Size as dpkg counts it: KiB per file, rounded up; one for each
# other entry.
size=0
while IFS= read -r -d '' entry; do
  if [[ -f $entry && ! -L $entry ]]; then
    size=$((size + ($(stat -c %s "$entry") + 1023) / 1024))
  else
    size=$((size + 1))
  fi
done < <(find "$stage" -mindepth 1 -path "$stage/DEBIAN" -prune -o -print0)

{
  echo "Package: ovprintconf"
  echo "Version: $version"
  echo "Architecture: $arch"
  echo "Maintainer: $maintainer"
  echo "Installed-Size: $size"
  echo "Section: utils"
  echo "Priority: optional"
  echo "Description: $(cat "$src/packaging/description")"
} >"$stage/DEBIAN/control"
(cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$stage/DEBIAN/md5sums"

# Fixed modes and dates for everything packed.
find "$stage" -type d -exec chmod 0755 {} +
find "$stage" -type f -exec chmod go-w {} +
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "$deb"
