#!/bin/sh
# Stages an install with DESTDIR as a package build does, checks the tree and
# its desktop metadata, then runs the staged program as a new user would and
# checks where it keeps its files. $1: the build folder.
set -eu
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/stage
home=$work/home
mkdir -p "$home"

fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null

share=$stage/usr/share
for f in bin/tabrix share/applications/org.velmora.tabrix.desktop \
         share/metainfo/org.velmora.tabrix.metainfo.xml \
         share/icons/hicolor/scalable/apps/org.velmora.tabrix.svg \
         share/man/man1/tabrix.1.gz share/doc/tabrix/copyright; do
  [ -f "$stage/usr/$f" ] || fail "missing $f"
done
[ -x "$stage/usr/bin/tabrix" ] || fail "tabrix is not executable"
for size in 16 22 24 32 48 64 128 256; do
  png=$share/icons/hicolor/${size}x$size/apps/org.velmora.tabrix.png
  [ -f "$png" ] || fail "missing the ${size}px icon"
  file "$png" | grep -q "PNG image data, $size x $size," || fail "the ${size}px icon is $(file -b "$png")"
done
shipped=$(ls "$(dirname "$0")/../../lang" | sort)
installed=$(ls "$share/tabrix/lang" | sort)
[ "$shipped" = "$installed" ] || fail "share/tabrix/lang holds $installed"
[ ! -e "$stage/usr/bin/lang" ] || fail "a lang folder beside the installed program makes it portable"
zcat "$share/man/man1/tabrix.1.gz" | man -l - >/dev/null 2>&1 || fail "the manual page does not format"

desktop-file-validate "$share/applications/org.velmora.tabrix.desktop" || fail "desktop entry"
grep -qx 'MimeType=text/csv;text/tab-separated-values;' "$share/applications/org.velmora.tabrix.desktop" ||
  fail "desktop entry: MimeType"
report=$(appstreamcli validate --pedantic --no-net "$share/metainfo/org.velmora.tabrix.metainfo.xml" 2>&1) ||
  fail "appstream: $report"
if echo "$report" | grep -q '^[EWP]:'; then fail "appstream: $report"; fi

# A new user: nothing configured, no desktop session.
env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME HOME="$home" QT_QPA_PLATFORM=offscreen \
  "$stage/usr/bin/tabrix" >"$work/out" 2>&1 &
pid=$!
# The configuration folder appears while the window is built; the close
# request is taken once it stands.
tries=0
until [ -d "$home/.config/tabrix" ]; do
  kill -0 $pid 2>/dev/null || fail "the program ended at start: $(cat "$work/out")"
  tries=$((tries + 1))
  [ $tries -lt 300 ] || { kill -KILL $pid; fail "no ~/.config/tabrix after 30 s"; }
  sleep 0.1
done
sleep 1
kill -TERM $pid
status=0
wait $pid || status=$?
[ $status -eq 0 ] || fail "the program ended with $status: $(cat "$work/out")"

[ -f "$home/.config/tabrix/settings.cfg" ] || fail "no ~/.config/tabrix/settings.cfg"
grep -q '^\[Main\]' "$home/.config/tabrix/settings.cfg" || fail "settings.cfg holds no [Main]"
beside=$(ls -A "$stage/usr/bin")
[ "$beside" = "tabrix" ] || fail "written beside the executable: $beside"
echo "staged install: ok"
