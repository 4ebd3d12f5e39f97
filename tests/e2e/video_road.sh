#!/usr/bin/env bash
# A user's road in the real video repair program on a real X server: start
# with fresh settings, add an H.264 MP4 whose movie box is zeroed, Repair
# (the row awaits an advance repair: no movie box), Advance Repair with a
# healthy clip of the same settings as the sample, Save Repaired Files into
# an empty folder, close with Yes. The program runs unmodified; the
# roaddriver plugin acts for the user. The saved video must hold one h264
# stream of at least 140 frames that ffmpeg decodes without an error, at
# least 95 % of the original clip's frame hashes must occur in it, and the
# damaged clip stays unchanged; the program prints no Qt message of
# tests/support/qt_fault_messages.txt.
#
# Usage: video_road.sh PROGRAM PLUGIN_DIR
# Exits 77 (skipped) without the outside tools.
set -euo pipefail
case "${1:-}" in -h|--help) sed -n '2,/^[^#]/{/^#/{s/^# \{0,1\}//;p}}' "$0"; exit 0 ;; esac
program=$1
plugins=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

skip() { echo "SKIP: $1"; exit 77; }
for tool in Xvfb ffmpeg ffprobe sha256sum python3; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
[ -f "$plugins/generic/libroaddriver.so" ] || { echo "FAIL: no driver plugin in $plugins/generic"; exit 1; }

work=$(mktemp -d /tmp/sx-video-road.XXXXXX)
trap 'rm -rf "$work"' EXIT
videos=$work/videos dest=$work/saved home=$work/home
mkdir -p "$videos" "$dest" "$home"

# A 6 s clip and a 4 s sample, 320 x 240 H.264 with the same settings.
make_clip() {
  ffmpeg -nostdin -v error -f lavfi -i "testsrc2=size=320x240:rate=25" -t "$1" \
    -c:v libx264 -pix_fmt yuv420p -threads 4 "$2"
}
make_clip 6 "$work/original.mp4"
make_clip 4 "$videos/sample.mp4"
cp "$work/original.mp4" "$videos/clip.mp4"
# The clip's movie box zeroed, its header too.
python3 - "$videos/clip.mp4" <<'PY'
import struct, sys
path = sys.argv[1]
data = bytearray(open(path, 'rb').read())
at, zeroed = 0, False
while at + 8 <= len(data):
    size, kind = struct.unpack('>I4s', data[at:at + 8])
    if size < 8:
        break
    if kind == b'moov':
        data[at:at + size] = bytes(size)
        zeroed = True
    at += size
open(path, 'wb').write(data)
sys.exit(0 if zeroed else 1)
PY
before=$(sha256sum < "$videos/clip.mp4")

status=0
env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u QT_QPA_PLATFORMTHEME -u QT_STYLE_OVERRIDE \
  HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" XDG_DATA_HOME="$home/data" \
  XDG_RUNTIME_DIR="$home/run" LANG=C.UTF-8 LC_ALL=C.UTF-8 \
  QT_QPA_PLATFORM=xcb QT_PLUGIN_PATH="$plugins" QT_QPA_GENERIC_PLUGINS=roaddriver \
  SX_ROAD_PROGRAM=Kinoveld SX_ROAD_PHOTO="$videos/clip.mp4" SX_ROAD_SAMPLE="$videos/sample.mp4" \
  SX_ROAD_DEST="$dest" SX_ROAD_LOG="$work/road.log" SX_ROAD_SHOT="$work/screen.png" \
  SX_ROAD_SHOTS="${SX_ROAD_KEEP:-$work}/repair_roads" \
  timeout -k 5 300 bash "$here/with_xvfb.sh" "-screen 0 1600x1000x24" "$program" > "$work/program.log" 2>&1 || status=$?
cat "$work/road.log" 2>/dev/null || true
if [ "$status" != 0 ]; then
  echo "FAIL: the program ended with $status"
  grep -v "SetInputFocus" "$work/program.log" | tail -n 30 || true
  [ -f "$work/screen.png" ] && cp "$work/screen.png" "${SX_ROAD_KEEP:-/tmp}/video_road.png" \
    && echo "screen kept at ${SX_ROAD_KEEP:-/tmp}/video_road.png"
  exit 1
fi
grep -q "first run: Awaiting Action" "$work/road.log" || { echo "FAIL: the first run did not leave the video awaiting action"; exit 1; }
grep -q "sample run: Completed" "$work/road.log" || { echo "FAIL: the sample run did not repair the video"; exit 1; }
grep -q "message: Repaired files saved successfully." "$work/road.log" \
  || { echo "FAIL: no \"Repaired files saved successfully.\""; exit 1; }
python3 "$here/qt_faults.py" "$work/program.log" || { echo "FAIL: Qt printed the messages above"; exit 1; }
[ "$(sha256sum < "$videos/clip.mp4")" = "$before" ] || { echo "FAIL: the damaged clip changed"; exit 1; }
saved=$dest/clip.mp4
[ -f "$saved" ] || { echo "FAIL: no $saved"; find "$dest"; exit 1; }
[ ! -e "$videos/Repaired" ] || { echo "FAIL: the work folder stayed after exit:"; find "$videos/Repaired"; exit 1; }

streams=$(ffprobe -v error -count_frames -show_entries stream=codec_type,codec_name,nb_read_frames -of csv=p=0 "$saved")
echo "saved streams: $streams"
[ "$(printf '%s\n' "$streams" | grep -c .)" = 1 ] || { echo "FAIL: not exactly one stream"; exit 1; }
codec=$(printf '%s' "$streams" | cut -d, -f1)
frames=$(printf '%s' "$streams" | cut -d, -f3)
[ "$codec" = h264 ] || { echo "FAIL: the stream is $codec, not h264"; exit 1; }
[ "$frames" -ge 140 ] || { echo "FAIL: $frames frames, fewer than 140"; exit 1; }
ffmpeg -nostdin -v error -xerror -i "$saved" -f framemd5 - > "$work/saved.md5" 2> "$work/decode.err" \
  || { echo "FAIL: ffmpeg cannot decode the saved video"; cat "$work/decode.err"; exit 1; }
[ ! -s "$work/decode.err" ] || { echo "FAIL: ffmpeg reported:"; cat "$work/decode.err"; exit 1; }
ffmpeg -nostdin -v error -i "$work/original.mp4" -f framemd5 - > "$work/original.md5"
python3 - "$work/original.md5" "$work/saved.md5" <<'PY'
import sys
def hashes(path):
    return [line.rsplit(',', 1)[1].strip() for line in open(path) if line.strip() and not line.startswith('#')]
original, saved = hashes(sys.argv[1]), set(hashes(sys.argv[2]))
found = sum(1 for h in original if h in saved)
print(f"{found} of {len(original)} frames of the clip found in the saved video")
sys.exit(0 if original and found * 100 >= 95 * len(original) else 1)
PY
echo "PASS: $saved plays the clip's frames"
