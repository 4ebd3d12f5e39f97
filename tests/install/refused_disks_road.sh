#!/usr/bin/env bash
# The road of a user who may not read the disks, in the installed Salvorix
# of PREFIX: run as nobody (runuser) on an X server of its own, with a
# read-only loop device of our own attached (root's alone to read, as every
# disk node), a stand-in pkexec first on PATH that records its arguments
# and then stays, as the program pkexec starts would. The roaddriver plugin
# (SX_ROAD=administrator) chooses "Everything", Next, and on Recover From
# waits for the sentence under the disk tiles ("N disks need administrator
# rights to be read.", N at least 1) and its "Start as Administrator"
# button, and presses it: pkexec must be asked for the installed program
# (PREFIX/bin/Salvorix, alone or after env and the display), and the
# program must end by itself with 0 once pkexec has started. No Qt message
# of tests/support/qt_fault_messages.txt. The page is kept as PICTURE.
#
# Usage: refused_disks_road.sh PREFIX PLUGIN_DIR PICTURE
# Exits 77 (skipped) without root, runuser, Xvfb or a loop device.
set -uo pipefail
case "${1:-}" in -h|--help) sed -n '2,/^[^#]/{/^#/{s/^# \{0,1\}//;p}}' "$0"; exit 0 ;; esac
prefix=${1:?usage: refused_disks_road.sh PREFIX PLUGIN_DIR PICTURE}
plugins=${2:?usage: refused_disks_road.sh PREFIX PLUGIN_DIR PICTURE}
picture=${3:?usage: refused_disks_road.sh PREFIX PLUGIN_DIR PICTURE}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../fixtures/loops.sh"
export PATH="$PATH:/usr/sbin:/sbin"

skip() { echo "SKIP: $1"; exit 77; }
[ "$(id -u)" = 0 ] || skip "needs root to attach a loop device and to run the program as nobody"
[ -e /dev/loop-control ] || skip "no /dev/loop-control"
for tool in runuser Xvfb losetup mkfs.vfat timeout; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
[ -f "$plugins/generic/libroaddriver.so" ] || { echo "FAIL: no driver plugin in $plugins/generic"; exit 1; }

work=$(mktemp -d /tmp/sx-refused-road.XXXXXX)
stayed=
cleanup() {
  [ -z "$stayed" ] || kill "$stayed" 2>/dev/null || true
  detach_own_loops
  rm -rf "$work"
}
detach_on_exit
trap cleanup EXIT
# nobody reads the stand-in, its plugin and writes its home and records.
chmod 755 "$work"
mkdir -m 777 "$work/home" "$work/record"
mkdir "$work/bin"
# The driver plugin from here: the build folder may lie in one that only
# its owner may enter (a clone made in mktemp -d's folder).
cp -r "$plugins" "$work/plugins" && chmod -R a+rX "$work/plugins"
plugins=$work/plugins

# A FAT volume of its own label and serial, attached read-only.
truncate -s 8M "$work/refused.img"
mkfs.vfat -n SXREFUSED -i 30303004 "$work/refused.img" >/dev/null
device=$(losetup -r -f --show "$work/refused.img") || skip "no loop device could be attached"
runuser -u nobody -- test -r "$device" && { echo "FAIL: nobody may read $device"; exit 1; }

cat > "$work/bin/pkexec" <<EOF
#!/bin/sh
# Records what it was asked to start, then stays in its place as the
# started program would (its pid stays the record's first line).
{ echo \$\$; printf '%s\n' "\$@"; } > "$work/record/args.tmp" && mv "$work/record/args.tmp" "$work/record/args"
exec sleep 60
EOF
chmod 755 "$work/bin/pkexec"

mkdir -m 700 "$work/run"
chown nobody "$work/run"
# Run by with_xvfb.sh, which names the display: the program as nobody with
# a fresh environment.
cat > "$work/start.sh" <<EOF
#!/bin/sh
exec runuser -u nobody -- env -i PATH="$work/bin:/usr/bin:/bin" HOME="$work/home" XDG_RUNTIME_DIR="$work/run" \\
  DISPLAY="\$DISPLAY" QT_QPA_PLATFORM=xcb QT_PLUGIN_PATH="$plugins" QT_QPA_GENERIC_PLUGINS=roaddriver \\
  SX_ROAD=administrator SX_ROAD_LOG="$work/record/road.log" SX_ROAD_SHOT="$work/record/screen.png" \\
  SX_ROAD_PAGE="$work/record/page.png" "$prefix/bin/Salvorix"
EOF
chmod 755 "$work/start.sh"

status=0
timeout -k 5 240 bash "$here/../e2e/with_xvfb.sh" "-screen 0 1600x1000x24" "$work/start.sh" \
  < /dev/null > "$work/program.log" 2>&1 || status=$?
[ -f "$work/record/args" ] && stayed=$(head -1 "$work/record/args")
faults=0
fault() { echo "FAULT: $*"; faults=$((faults + 1)); }
[ "$status" = 0 ] || fault "the installed Salvorix run as nobody ended with $status"
if ! grep -q 'step .* ready .*the sentence of the disks left out' "$work/record/road.log" 2>/dev/null; then
  fault "the sentence of the disks nobody may read and its button were not shown"
else
  said=$(sed -n 's/.*notice: "\(.*\)", button "\(.*\)"$/\1|\2/p' "$work/record/road.log")
  echo "shown: $said"
  if [[ $said =~ ^([0-9]+)\ disks?\ needs?\ administrator\ rights\ to\ be\ read\.\|Start\ as\ Administrator$ ]]; then
    [ "${BASH_REMATCH[1]}" -ge 1 ] || fault "the notice counts no disk: \"$said\""
  else
    fault "the notice reads \"$said\""
  fi
fi
if [ ! -f "$work/record/args" ]; then
  fault "the button did not run pkexec"
else
  asked=$(tail -n +2 "$work/record/args")
  echo "pkexec was asked for: $(tr '\n' ' ' <<<"$asked")"
  [ "$(tail -1 <<<"$asked")" = "$prefix/bin/Salvorix" ] || fault "pkexec was not asked for $prefix/bin/Salvorix"
  first=$(head -1 <<<"$asked")
  [ "$first" = "$prefix/bin/Salvorix" ] || [ "$first" = env ] || fault "pkexec was asked for $first first"
fi
python3 "$here/../e2e/qt_faults.py" "$work/program.log" || faults=$((faults + 1))
[ ! -f "$work/record/page.png" ] || cp "$work/record/page.png" "$picture"
if [ "$faults" -gt 0 ]; then
  echo "-- road log:"; cat "$work/record/road.log" 2>/dev/null
  echo "-- program output:"; cat "$work/program.log"
  [ ! -f "$work/record/screen.png" ] || cp "$work/record/screen.png" "${picture%.png}-failed.png"
  exit 1
fi
echo "the road of a user who may not read the disks: passed (page kept at $picture)"
