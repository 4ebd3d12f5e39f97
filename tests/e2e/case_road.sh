#!/usr/bin/env bash
# The forensic edition's new-case road in the real program on a real X
# server: the ext4 case source of make_case_sources.sh attached read-only to
# a loop device; the roaddriver plugin (SX_ROAD_CASE) takes the start
# dialog's Create New Case, the device's tile "Untitled Disk (loopN)", E01 with
# "Fast" compression and verification, the destination by Browse, the five
# case details, Next, waits for "Case Created" and closes the window with
# Yes. The program runs unmodified and with fresh settings. Checked:
# ewfverify -q says SUCCESS and its MD5 is the source's md5sum; the text
# report (UTF-8) holds the details, and its verification lines read
# "Match" after a line saying the image was read back from the disk;
# pdfinfo reads the PDF report; the source is unchanged; the
# program prints no Qt message of tests/support/qt_fault_messages.txt.
# Pictures of the page while the case runs and at its end are kept in
# SX_ROAD_KEEP (case_road-running.png, case_road.png).
#
# Usage: case_road.sh PROGRAM PLUGIN_DIR
# Exits 77 (skipped) without root, loop devices or the outside tools.
set -euo pipefail
case "${1:-}" in -h|--help) sed -n '2,/^[^#]/{/^#/{s/^# \{0,1\}//;p}}' "$0"; exit 0 ;; esac
program=$1
plugins=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# Its loop device goes on the record the check after the test run reads.
. "$here/../fixtures/loops.sh"
export PATH="$PATH:/usr/sbin:/sbin"

skip() { echo "SKIP: $1"; exit 77; }
[ "$(id -u)" = 0 ] || skip "needs root to attach loop devices"
[ -e /dev/loop-control ] || skip "no /dev/loop-control"
for tool in Xvfb losetup mkfs.ext4 ewfverify pdfinfo iconv file md5sum sha256sum python3; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
[ -f "$plugins/generic/libroaddriver.so" ] || { echo "FAIL: no driver plugin in $plugins/generic"; exit 1; }

# The tile is matched by its loop device's name, which no other run on the
# machine shares while this one holds the device: no lock is needed.
work=$(mktemp -d /tmp/sx-case-road.XXXXXX)
detach_on_exit
cleanup() {
  detach_own_loops
  rm -rf "$work"
}
trap cleanup EXIT

# The sources the case tests share when ctest made them, else made here.
sources=$work/sources
shared=${SX_SHARED_FIXTURES:-}/make_case_sources.sh
if [ -n "${SX_SHARED_FIXTURES:-}" ] && [ -f "$shared.made" ]; then
  mkdir -p "$sources"
  cp --sparse=always "$shared/ext4.img" "$sources/ext4.img"
  echo "== the case sources of this ctest run ($shared)"
else
  status=0
  bash "$here/../fixtures/make_case_sources.sh" "$sources" || status=$?
  [ "$status" = 77 ] && skip "make_case_sources.sh lacks a tool"
  [ "$status" = 0 ] || { echo "FAIL: make_case_sources.sh ended with $status"; exit 1; }
fi
source=$sources/ext4.img
before=$(sha256sum < "$source")
md5=$(md5sum < "$source" | cut -d' ' -f1)
device=$(losetup --read-only --find --show "$source")
# The whole device is the evidence: its tile among the physical disks.
label="Untitled Disk ($(basename "$device"))"
echo "== the case source $source on $device"

run=$work/run dest=$work/cases keep=${SX_ROAD_KEEP:-$work/run}
name=RoadCase
details="CN-2026-117|EV-0042|Ada Road|ext4 evidence on a loop device|Taken by the case road."
mkdir -p "$run/home/run" "$dest" "$keep"
chmod 700 "$run/home/run"
status=0
env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u QT_QPA_PLATFORMTHEME -u QT_STYLE_OVERRIDE \
  HOME="$run/home" XDG_CONFIG_HOME="$run/home/config" XDG_CACHE_HOME="$run/home/cache" \
  XDG_DATA_HOME="$run/home/data" XDG_RUNTIME_DIR="$run/home/run" LANG=C.UTF-8 LC_ALL=C.UTF-8 \
  QT_QPA_PLATFORM=xcb QT_PLUGIN_PATH="$plugins" QT_QPA_GENERIC_PLUGINS=roaddriver \
  SX_ROAD_CASE="$name" SX_ROAD_CASE_DETAILS="$details" SX_ROAD_LABEL="$label" SX_ROAD_DEST="$dest" \
  SX_ROAD_LOG="$run/road.log" SX_ROAD_SHOT="$run/screen.png" SX_ROAD_PAGE="$keep/case_road.png" \
  timeout -k 5 100 bash "$here/with_xvfb.sh" "-screen 0 1600x1000x24" "$program" > "$run/program.log" 2>&1 || status=$?
cat "$run/road.log" 2>/dev/null || true
if [ "$status" != 0 ]; then
  echo "FAIL: the program ended with $status"
  grep -v "SetInputFocus" "$run/program.log" | tail -n 30 || true
  [ -f "$run/screen.png" ] && cp "$run/screen.png" "$keep/case_road_failed.png" \
    && echo "screen kept at $keep/case_road_failed.png"
  exit 1
fi
fail() { echo "FAIL: $1"; exit 1; }
grep -q "message: Case Created / Case created successfully." "$run/road.log" || fail "no \"Case Created\" message"
# The edition's name, on the start dialog as in the Exit question.
grep -qx "\[.*\] start dialog: Corvanta" "$run/road.log" || fail "the start dialog's heading is not Corvanta"
grep -q "exit question: Do you want to close Corvanta ?" "$run/road.log" || fail "the Exit question does not name Corvanta"
python3 "$here/qt_faults.py" "$run/program.log" || fail "Qt printed the messages above"
for shot in case_road-running.png case_road.png; do
  [ -s "$keep/$shot" ] || fail "no picture $keep/$shot"
done
losetup -d "$device"
[ "$(sha256sum < "$source")" = "$before" ] || fail "the case source changed"

ls -la "$dest"
[ -f "$dest/$name.E01" ] || fail "no $name.E01"
verified=$(ewfverify -q "$dest/$name.E01" 2>&1) || { echo "$verified"; fail "ewfverify refused the image"; }
echo "$verified"
grep -q "ewfverify: SUCCESS" <<< "$verified" || fail "ewfverify did not say SUCCESS"
for what in "MD5 hash stored in file" "MD5 hash calculated over data"; do
  [ "$(sed -n "s/^$what:[[:space:]]*//p" <<< "$verified")" = "$md5" ] || fail "$what is not the source's MD5 $md5"
done

file -b --mime-encoding "$dest/$name.txt" | grep -Eq '^(us-ascii|utf-8)$' || fail "file does not read the text report as UTF-8"
report=$(iconv -f UTF-8 -t UTF-8 "$dest/$name.txt") || fail "the text report is not UTF-8"
IFS='|' read -r number evidence examiner description notes <<< "$details"
for line in "Case Number: $number" "Evidence Number: $evidence" "Examiner Name: $examiner" \
            "Unique Description: $description" "Notes: $notes" "Case Name: $name" "Compression: Fast" \
            "Acquisition Format: Encase (.E01)"; do
  grep -qxF "$line" <<< "$report" || fail "the text report lacks \"$line\""
done
grep -q "^Verification Method: the image read back from the disk" <<< "$report" \
  || fail "the text report does not say the image was read back from the disk"
results=$(grep "Verification Result: " <<< "$report" || true)
echo "$results"
[ -n "$results" ] || fail "the text report has no verification line"
! grep -qv "Verification Result: Match$" <<< "$results" || fail "a verification line does not read \"Match\""
sha256=$(cut -d' ' -f1 <<< "$before")
grep -qix "Acquisition SHA256 Hash: $sha256" <<< "$report" || fail "the report's SHA256 is not the source's $sha256"

pdf=$dest/$name\ Report.pdf
pages=$(pdfinfo "$pdf" | sed -n 's/^Pages:[[:space:]]*//p') || fail "pdfinfo cannot read the PDF report"
[ "${pages:-0}" -ge 1 ] || fail "the PDF report has no page"
echo "PASS"
