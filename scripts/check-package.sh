#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks what a user gets from a build: installs it into a staging folder (DESTDIR) below /usr, runs the
# launcher entry and the AppStream file through their validators, starts the installed program once on
# the offscreen platform with a fresh home (it must take Dravel from the staged layout, never from the
# build folder), then builds the Debian package and holds it to lintian (no error).
# Usage: sh scripts/check-package.sh [build folder, default build/package]
set -eu
build=${1:-build/package}
id=example.skellion.Skellion
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/stage
fail() { echo "check-package: $*" >&2; exit 1; }

DESTDIR=$stage cmake --install "$build" --prefix /usr --component Runtime >/dev/null

desktop-file-validate "$stage/usr/share/applications/$id.desktop"
# The capture's action, for the desktop's keyboard settings to bind.
grep -qx 'Exec=skellion --capture' "$stage/usr/share/applications/$id.desktop" || fail "no capture action"
appstreamcli validate --no-net "$stage/usr/share/metainfo/$id.metainfo.xml"

# The type of custom uploader files reads as shared-mime-info reads it.
mkdir -p "$work/mime/packages"
cp "$stage/usr/share/mime/packages/$id.xml" "$work/mime/packages/" || fail "the type of custom uploader files is not installed"
XDG_DATA_DIRS=$work update-mime-database "$work/mime"
grep -q '\*\.sxcu' "$work/mime/globs2" || fail "the type of custom uploader files names no *.sxcu"
grep -q 'application/x-custom-uploader+json' "$stage/usr/share/applications/$id.desktop" ||
    fail "the launcher entry does not open custom uploader files"

for file in bin/skellion share/man/man1/skellion.1 share/man/ru/man1/skellion.1 share/icons/hicolor/scalable/apps/skellion.svg \
    share/doc/skellion/copyright share/doc/skellion/changelog; do
    [ -f "$stage/usr/$file" ] || fail "$file is not installed"
done
for size in 16 22 24 32 48 64 128 256; do
    [ -f "$stage/usr/share/icons/hicolor/${size}x$size/apps/skellion.png" ] || fail "no ${size}px icon"
done
if [ -f resources/ReadMe.TXT ]; then
    [ -f "$stage/usr/share/skellion/ReadMe.TXT" ] || fail "ReadMe.TXT is not installed"
fi
[ -z "$(find "$stage" -name 'skellion-host-standin*' -o -name '*.h' -o -name 'libdravel.so')" ] ||
    fail "the Runtime component holds development or test files"

program=$stage/usr/bin/skellion
dravel=$(ldd "$program" | sed -n 's/^[[:space:]]*libdravel\.so\.1 => \([^ ]*\) .*/\1/p')
case $(realpath "${dravel:-/nonexistent}" 2>/dev/null) in
"$stage"/usr/lib/*) ;;
*) fail "Dravel is not taken from the staged layout (${dravel:-not found})" ;;
esac
! readelf -d "$program" | grep -E 'R(UN)?PATH' | grep -q "$(cd "$build" && pwd)" || fail "the program looks into the build folder"

home=$work/home
mkdir -p "$home/runtime" && chmod 700 "$home/runtime"
env HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
    XDG_RUNTIME_DIR="$home/runtime" TMPDIR="$home/tmp" QT_QPA_PLATFORM=offscreen SKELLION_EXIT_WHEN_SHOWN=1 \
    "$program" || fail "the installed program did not start and end cleanly"
[ -f "$home/data/Ashcombe Studios/Skellion/XML/Links.XML" ] || fail "the installed program saved no base"
[ -f "$home/config/Ashcombe Studios/Skellion.ini" ] || fail "the installed program saved no settings"

(cd "$build" && cpack -G DEB >/dev/null)
package=$(ls "$build"/skellion_*.deb)
lintian --fail-on error --tag-display-limit 0 "$package"
echo "check-package: $package"
