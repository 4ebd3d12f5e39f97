#!/usr/bin/env bash
# The forensic road in the real program on a real X server: SalvorixForensic
# with fresh settings, the start dialog's "Load Case", "Select Forensic
# Image" answered with the second segment (case.E02) of an EnCase 6 image in
# three segments (make_forensic_case.sh: an MBR disk with a FAT32 volume
# holding a deleted file and an NTFS volume), its details, Scan; the volume
# page lists the image and its two volumes; the FAT32 volume, deep scan off,
# Scan, mark all, Recover into an empty folder, the evidence question's five
# fields and "Save & Continue", "Data saved successfully", close with No to
# every question. The program runs unmodified; the roaddriver plugin acts
# for the user (SX_ROAD=forensic). What it saved is checked like the main
# road's (main_road_check.py against fat.sums and tsk_recover -e -o of the
# FAT32 volume in case.E01), the case report holds the five evidence
# details; the three segment files stay unchanged; the
# program prints no Qt message of tests/support/qt_fault_messages.txt.
#
# Usage: forensic_road.sh PROGRAM PLUGIN_DIR
# Exits 77 (skipped) without the outside tools.
set -euo pipefail
case "${1:-}" in -h|--help) sed -n '2,/^[^#]/{/^#/{s/^# \{0,1\}//;p}}' "$0"; exit 0 ;; esac
program=$1
plugins=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export PATH="$PATH:/usr/sbin:/sbin"

skip() { echo "SKIP: $1"; exit 77; }
for tool in Xvfb ewfacquire ewfverify sfdisk sgdisk mkfs.vfat mcopy mdel mkntfs ntfscp mmls tsk_recover sha256sum \
            python3; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
[ -f "$plugins/generic/libroaddriver.so" ] || { echo "FAIL: no driver plugin in $plugins/generic"; exit 1; }

work=$(mktemp -d /tmp/sx-forensic-road.XXXXXX)
trap 'rm -rf "$work"' EXIT
bash "$here/../fixtures/make_forensic_case.sh" "$work/case"
ewf=$work/case/ewf
start=$(mmls "$ewf/case.E01" | awk '/Win95 FAT32/ { print $3 + 0; exit }')
[ -n "$start" ] || { echo "FAIL: mmls finds no FAT32 partition in case.E01"; mmls "$ewf/case.E01"; exit 1; }
before=$(cd "$ewf" && sha256sum case.E01 case.E02 case.E03)

run=$work/run dest=$work/dest status=0
# The video sink named is Qt's first choice on X11, so that Qt does not try
# every sink GStreamer has (main_road.sh).
mkdir -p "$run/home/run" "$dest" "$run/tsk" "${SX_ROAD_KEEP:-$run}"
chmod 700 "$run/home/run"
env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u QT_QPA_PLATFORMTHEME -u QT_STYLE_OVERRIDE \
  HOME="$run/home" XDG_CONFIG_HOME="$run/home/config" XDG_CACHE_HOME="$run/home/cache" \
  XDG_DATA_HOME="$run/home/data" XDG_RUNTIME_DIR="$run/home/run" LANG=C.UTF-8 LC_ALL=C.UTF-8 \
  QT_QPA_PLATFORM=xcb QT_PLUGIN_PATH="$plugins" QT_QPA_GENERIC_PLUGINS=roaddriver \
  QT_GSTREAMER_PLAYBIN_AUDIOSINK=fakesink \
  QT_GSTREAMER_WINDOW_VIDEOSINK=xvimagesink QT_GSTREAMER_WIDGET_VIDEOSINK=xvimagesink \
  SX_ROAD=forensic SX_ROAD_FORENSIC_IMAGE="$ewf/case.E02" SX_ROAD_LABEL=FAT32 SX_ROAD_DEST="$dest" \
  SX_ROAD_LOG="$run/road.log" SX_ROAD_SHOT="$run/screen.png" SX_ROAD_PAGE="${SX_ROAD_KEEP:-$run}/forensic_road_page.png" \
  timeout -k 5 300 bash "$here/with_xvfb.sh" "-screen 0 1600x1000x24" "$program" > "$run/program.log" 2>&1 || status=$?
cat "$run/road.log" 2>/dev/null || true
if [ "$status" != 0 ]; then
  echo "FAIL: the program ended with $status"
  grep -v "SetInputFocus" "$run/program.log" | tail -n 30 || true
  [ -f "$run/screen.png" ] && cp "$run/screen.png" "${SX_ROAD_KEEP:-/tmp}/forensic_road.png" \
    && echo "screen kept at ${SX_ROAD_KEEP:-/tmp}/forensic_road.png"
  exit 1
fi
grep -q "Data saved successfully" "$run/road.log" || { echo "FAIL: no \"Data saved successfully\""; exit 1; }
grep -q "evidence question: \"Save & Continue\"" "$run/road.log" || { echo "FAIL: the evidence question was not answered"; exit 1; }
python3 "$here/qt_faults.py" "$run/program.log" || { echo "FAIL: Qt printed the messages above"; exit 1; }
[ "$(cd "$ewf" && sha256sum case.E01 case.E02 case.E03)" = "$before" ] || { echo "FAIL: a segment file changed"; exit 1; }
[ -d "$dest/#Root" ] || { echo "FAIL: no #Root in the destination"; ls -R "$dest"; exit 1; }
# The evidence details typed into the question head the case report.
report="$dest/#Root/#Forensic Report/Forensic Report.pdf"
if command -v pdftotext >/dev/null; then
  text=$(pdftotext -layout "$report" - 2>/dev/null || true)
  for field in "Case Number +CASE-0042" "Evidence Number +EV-7" "Examiner Name +A. Examiner" \
               "Unique Description +FAT32 volume of the case disk" "Notes +forensic road"; do
    grep -Eq "^$field\$" <<< "$text" || { echo "FAIL: the case report lacks \"$field\""; exit 1; }
  done
fi
tsk_recover -e -o "$start" "$ewf/case.E01" "$run/tsk" > /dev/null
python3 "$here/main_road_check.py" "$work/case/fat.sums" "$run/tsk" "$dest/#Root"
echo "PASS"
