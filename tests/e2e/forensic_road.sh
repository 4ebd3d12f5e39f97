#!/usr/bin/env bash
# The forensic road in the real program on a real X server, in two legs.
#
# 1. SalvorixForensic with fresh settings, the start dialog's "Load Case",
# "Select Forensic Image" answered with the second segment (case.E02) of an
# EnCase 6 image in three segments (make_forensic_case.sh: an MBR disk with
# a FAT32 volume holding a deleted file and an NTFS volume), its details,
# Scan; the volume page lists the image and its two volumes; the FAT32
# volume, deep scan off, Scan, mark all, Recover into an empty folder, the
# evidence question's five fields and "Save & Continue", "Data saved
# successfully", close with No to every question. What it saved is checked
# like the main road's (main_road_check.py against fat.sums and tsk_recover
# -e -o of the FAT32 volume in case.E01), the case report holds the five
# evidence details; the three segment files stay unchanged.
#
# 2. With root and loop devices: the same program makes the image itself.
# make_forensic_case.sh's FAT32 volume (fatvol.img: folders, a deleted
# file, no partition table) on a read-only loop device; Create New Case of
# its tile "Untitled Disk (loopN)", E01 "Fast" with verification, the five
# case details (the case road's driver, SX_ROAD_CASE); ewfverify must say
# SUCCESS with the device's MD5 and the text report must say how the image
# was read back for its verification. Then a second run loads that E01
# (Load Case), which opens as the volume it is and is scanned at once with
# the page's default, the deep scan; mark all, Recover, no evidence question
# (the image holds the case details). What it saved must be what
# tsk_recover -e gives for the volume and the originals (fatvol.sums), and
# the names the scan listed those fls lists. Without root the leg is
# skipped with a line saying so.
#
# The program runs unmodified; the roaddriver plugin acts for the user. The
# program prints no Qt message of tests/support/qt_fault_messages.txt.
#
# Usage: forensic_road.sh PROGRAM PLUGIN_DIR
# Exits 77 (skipped) without the outside tools.
set -euo pipefail
case "${1:-}" in -h|--help) sed -n '2,/^[^#]/{/^#/{s/^# \{0,1\}//;p}}' "$0"; exit 0 ;; esac
program=$1
plugins=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# The second leg's loop device goes on the record the check after the test run reads.
. "$here/../fixtures/loops.sh"
export PATH="$PATH:/usr/sbin:/sbin"

skip() { echo "SKIP: $1"; exit 77; }
for tool in Xvfb ewfacquire ewfverify sfdisk sgdisk mkfs.vfat mcopy mdel mkntfs ntfscp mmls fls tsk_recover sha256sum \
            md5sum python3; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
[ -f "$plugins/generic/libroaddriver.so" ] || { echo "FAIL: no driver plugin in $plugins/generic"; exit 1; }

work=$(mktemp -d /tmp/sx-forensic-road.XXXXXX)
detach_on_exit
cleanup() {
  detach_own_loops
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $1"; exit 1; }
bash "$here/../fixtures/make_forensic_case.sh" "$work/case"
ewf=$work/case/ewf
start=$(mmls "$ewf/case.E01" | awk '/Win95 FAT32/ { print $3 + 0; exit }')
[ -n "$start" ] || { echo "FAIL: mmls finds no FAT32 partition in case.E01"; mmls "$ewf/case.E01"; exit 1; }
before=$(cd "$ewf" && sha256sum case.E01 case.E02 case.E03)

. "$here/road_steps.sh"
# run_program LEG VAR=VALUE...: one run of the program with fresh settings
# in $work/LEG (road_run), the driver's variables given; a run that did not
# end with 0 or that Qt printed a fault in fails the road.
run_program() {
  local leg=$1 status=0
  shift
  run=$work/$leg
  mkdir -p "$run/home/run" "${SX_ROAD_KEEP:-$run}"
  chmod 700 "$run/home/run"
  road_run "$run" 300 "$program" "$plugins" "$@" || status=$?
  road_check_ended "forensic_$leg" "$run" "$status"
  python3 "$here/qt_faults.py" "$run/program.log" || fail "Qt printed the messages above ($leg)"
}

echo "== leg 1: Load Case of ewfacquire's three segments"
dest=$work/dest
mkdir -p "$dest" "$work/tsk"
run_program loaded SX_ROAD=forensic SX_ROAD_FORENSIC_IMAGE="$ewf/case.E02" SX_ROAD_LABEL=FAT32 SX_ROAD_DEST="$dest" \
  SX_ROAD_PAGE="${SX_ROAD_KEEP:-$work/loaded}/forensic_road_page.png"
grep -q "Data saved successfully" "$run/road.log" || fail "no \"Data saved successfully\""
grep -q "evidence question: \"Save & Continue\"" "$run/road.log" || fail "the evidence question was not answered"
[ "$(cd "$ewf" && sha256sum case.E01 case.E02 case.E03)" = "$before" ] || fail "a segment file changed"
[ -d "$dest/#Root" ] || { echo "FAIL: no #Root in the destination"; ls -R "$dest"; exit 1; }
# The evidence details typed into the question head the case report.
report="$dest/#Root/#Forensic Report/Forensic Report.pdf"
if command -v pdftotext >/dev/null; then
  text=$(pdftotext -layout "$report" - 2>/dev/null || true)
  for field in "Case Number +CASE-0042" "Evidence Number +EV-7" "Examiner Name +A. Examiner" \
               "Unique Description +FAT32 volume of the case disk" "Notes +forensic road"; do
    grep -Eq "^$field\$" <<< "$text" || fail "the case report lacks \"$field\""
  done
fi
tsk_recover -e -o "$start" "$ewf/case.E01" "$work/tsk" > /dev/null
python3 "$here/main_road_check.py" "$work/case/fat.sums" "$work/tsk" "$dest/#Root"

if [ "$(id -u)" != 0 ] || [ ! -e /dev/loop-control ] || ! command -v losetup >/dev/null; then
  echo "SKIP: the new-case leg needs root and loop devices"
  echo "PASS"
  exit 0
fi

echo "== leg 2: Create New Case of a FAT32 volume on a loop device, then Load Case of its E01"
volume=$work/case/raw/fatvol.img
volume_sum=$(sha256sum < "$volume")
md5=$(md5sum < "$volume" | cut -d' ' -f1)
device=$(losetup --read-only --find --show "$volume")
cases=$work/cases
mkdir -p "$cases"
details="CN-297|EV-12|Ada Road|FAT32 stick on a loop device|Notes: made by the forensic road."
run_program created SX_ROAD_CASE=NewCase SX_ROAD_CASE_DETAILS="$details" SX_ROAD_LABEL="Untitled Disk ($(basename "$device"))" \
  SX_ROAD_DEST="$cases" SX_ROAD_PAGE="${SX_ROAD_KEEP:-$work/created}/forensic_road_case.png"
losetup -d "$device"
hand_over_loop "$device"
[ "$(sha256sum < "$volume")" = "$volume_sum" ] || fail "the volume on the loop device changed"
grep -q "message: Case Created / Case created successfully." "$run/road.log" || fail "no \"Case Created\" message"
verified=$(ewfverify -q "$cases/NewCase.E01" 2>&1) || { echo "$verified"; fail "ewfverify refused the new image"; }
grep -q "ewfverify: SUCCESS" <<< "$verified" || fail "ewfverify did not say SUCCESS"
[ "$(sed -n "s/^MD5 hash stored in file:[[:space:]]*//p" <<< "$verified")" = "$md5" ] || fail "the stored MD5 is not the volume's $md5"
# The text report: UTF-8, the notes with their ": " kept, and how it verified.
file -b --mime-encoding "$cases/NewCase.txt" | grep -Eq '^(us-ascii|utf-8)$' || fail "the text report is not UTF-8"
grep -qxF "Notes: Notes: made by the forensic road." "$cases/NewCase.txt" || fail "the text report lacks the notes as typed"
grep -q "^Verification Method: the image read back from the disk" "$cases/NewCase.txt" \
  || { grep "Verification" "$cases/NewCase.txt"; fail "the text report does not say the image was read back from the disk"; }

dest2=$work/dest2
mkdir -p "$dest2" "$work/tsk2"
run_program reloaded SX_ROAD=forensic SX_ROAD_FORENSIC_IMAGE="$cases/NewCase.E01" SX_ROAD_VOLUMES=0 SX_ROAD_DEEP=1 \
  SX_ROAD_EVIDENCE=image SX_ROAD_LABEL=FAT32 SX_ROAD_DEST="$dest2" \
  SX_ROAD_PAGE="${SX_ROAD_KEEP:-$work/reloaded}/forensic_road_reloaded.png"
grep -q "Data saved successfully" "$run/road.log" || fail "no \"Data saved successfully\" for the new image"
grep -q "detail: Notes = Notes: made by the forensic road." "$run/road.log" || fail "Load Case does not show the notes as typed"
tsk_recover -e "$volume" "$work/tsk2" > /dev/null
python3 "$here/main_road_check.py" "$work/case/fatvol.sums" "$work/tsk2" "$dest2/#Root"
# Every file fls lists of the volume was saved under its path.
fls -r -p "$volume" | awk -F'\t' '$1 ~ /^r\/r/ && $2 !~ /Volume Label Entry/ { print $2 }' | while IFS= read -r name; do
  [ -f "$dest2/#Root/$name" ] || fail "fls lists \"$name\", which was not saved"
done
echo "PASS"
