#!/usr/bin/env bash
# A user's road in the real photo repair program on a real X server: start
# with fresh settings, add a photo whose first 600 bytes are zeros, Repair
# (the row fails and offers "Advance Repair"), Advance Repair with a healthy
# photo of the same encoder as the sample, Save Repaired Files into an empty
# folder, close with Yes. The program runs unmodified; the roaddriver plugin
# acts for the user. The saved photo must decode with djpeg to exactly the
# pixels of the undamaged original; the damaged photo stays unchanged; the
# program prints no Qt message of tests/support/qt_fault_messages.txt.
#
# Usage: photo_road.sh PROGRAM PLUGIN_DIR
# Exits 77 (skipped) without the outside tools.
set -euo pipefail
case "${1:-}" in -h|--help) sed -n '2,/^[^#]/{/^#/{s/^# \{0,1\}//;p}}' "$0"; exit 0 ;; esac
program=$1
plugins=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

skip() { echo "SKIP: $1"; exit 77; }
for tool in Xvfb convert cjpeg djpeg dd sha256sum python3; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
[ -f "$plugins/generic/libroaddriver.so" ] || { echo "FAIL: no driver plugin in $plugins/generic"; exit 1; }

work=$(mktemp -d /tmp/sx-photo-road.XXXXXX)
trap 'rm -rf "$work"' EXIT
photos=$work/photos dest=$work/saved home=$work/home
mkdir -p "$photos" "$dest" "$home"

# Two different pictures, 640 x 480, the same encoder and quality: the
# original (damaged below) and the sample.
convert -seed 7 -size 640x480 plasma:fractal "$work/original.ppm"
convert -size 640x480 gradient:navy-orange -swirl 120 "$work/sample.ppm"
cjpeg -quality 85 "$work/original.ppm" > "$work/original.jpg"
cjpeg -quality 85 "$work/sample.ppm" > "$photos/sample.jpg"
cp "$work/original.jpg" "$photos/photo.jpg"
dd if=/dev/zero of="$photos/photo.jpg" bs=600 count=1 conv=notrunc status=none
before=$(sha256sum < "$photos/photo.jpg")
djpeg -ppm "$work/original.jpg" > "$work/original.decoded.ppm"

status=0
env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u QT_QPA_PLATFORMTHEME -u QT_STYLE_OVERRIDE \
  HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" XDG_DATA_HOME="$home/data" \
  XDG_RUNTIME_DIR="$home/run" LANG=C.UTF-8 LC_ALL=C.UTF-8 \
  QT_QPA_PLATFORM=xcb QT_PLUGIN_PATH="$plugins" QT_QPA_GENERIC_PLUGINS=roaddriver \
  SX_ROAD_PROGRAM=Mendolith SX_ROAD_PHOTO="$photos/photo.jpg" SX_ROAD_SAMPLE="$photos/sample.jpg" \
  SX_ROAD_DEST="$dest" SX_ROAD_LOG="$work/road.log" SX_ROAD_SHOT="$work/screen.png" \
  SX_ROAD_SHOTS="${SX_ROAD_KEEP:-$work}/repair_roads" \
  timeout -k 5 300 bash "$here/with_xvfb.sh" "-screen 0 1600x1000x24" "$program" > "$work/program.log" 2>&1 || status=$?
cat "$work/road.log" 2>/dev/null || true
if [ "$status" != 0 ]; then
  echo "FAIL: the program ended with $status"
  grep -v "SetInputFocus" "$work/program.log" | tail -n 30 || true
  [ -f "$work/screen.png" ] && cp "$work/screen.png" "${SX_ROAD_KEEP:-/tmp}/photo_road.png" \
    && echo "screen kept at ${SX_ROAD_KEEP:-/tmp}/photo_road.png"
  exit 1
fi
grep -q "first run: .*1 invalid file$" "$work/road.log" || { echo "FAIL: the first run did not fail the photo"; exit 1; }
grep -q "message: Image(s) saved successfully." "$work/road.log" \
  || { echo "FAIL: no \"Image(s) saved successfully.\""; exit 1; }
python3 "$here/qt_faults.py" "$work/program.log" || { echo "FAIL: Qt printed the messages above"; exit 1; }
[ "$(sha256sum < "$photos/photo.jpg")" = "$before" ] || { echo "FAIL: the damaged photo changed"; exit 1; }
saved=$dest/RepairedFiles/photo.jpg
[ -f "$saved" ] || { echo "FAIL: no $saved"; find "$dest"; exit 1; }
djpeg -ppm "$saved" > "$work/saved.ppm" || { echo "FAIL: djpeg cannot decode the saved photo"; exit 1; }
cmp -s "$work/saved.ppm" "$work/original.decoded.ppm" \
  || { echo "FAIL: the saved photo's pixels are not the original's"; exit 1; }
echo "PASS: $saved decodes to the original's pixels"
