#!/usr/bin/env bash
# The RAID road in the real program on a real X server: an MBR disk with one
# NTFS partition (sfdisk, mkntfs, files by ntfscp) striped by make_raid.py
# --md into a RAID 5 of three members (64 KiB blocks, left-symmetric), the
# members attached read-only as loop devices (each a little longer than the
# last, so the build dialog's rows tell them apart by their size). The
# roaddriver plugin picks "RAID Recovery", Next, adds the three disks in
# member order, manual mode with 64 KB and every parity order, Build RAID,
# the 100 % row of the members' order, parity and block, Show Volume List,
# "Raid-Vol 0", Scan, marks everything and recovers into an empty folder.
# What it saved equals tsk_recover's copy of the source volume and the
# originals (main_road_check.py); every member's sha256 is unchanged; the
# program prints no Qt message of tests/support/qt_fault_messages.txt.
# A second run takes the RAID disk's row "RAID 5" instead: Scan runs its
# lost-partition search, whose NTFS partition at 2048 is scanned and
# recovered and checked the same way.
#
# Usage: raid_road.sh PROGRAM PLUGIN_DIR
# Exits 77 (skipped) without root, loop devices or the outside tools.
set -euo pipefail
case "${1:-}" in -h|--help) sed -n '2,/^[^#]/{/^#/{s/^# \{0,1\}//;p}}' "$0"; exit 0 ;; esac
program=$1
plugins=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/road_steps.sh"
# Its loop devices go on the record the check after the test run reads.
. "$here/../fixtures/loops.sh"
# The volume it makes gets a serial of its own.
. "$here/../fixtures/volumes.sh"
export PATH="$PATH:/usr/sbin:/sbin"

skip() { echo "SKIP: $1"; exit 77; }
[ "$(id -u)" = 0 ] || skip "needs root to attach loop devices"
[ -e /dev/loop-control ] || skip "no /dev/loop-control"
for tool in Xvfb losetup sfdisk mkntfs ntfscp tsk_recover sha256sum python3; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
[ -f "$plugins/generic/libroaddriver.so" ] || { echo "FAIL: no driver plugin in $plugins/generic"; exit 1; }

work=$(mktemp -d /tmp/sx-raid-road.XXXXXX)
devices=()
cleanup() {
  for d in "${devices[@]}"; do losetup -d "$d" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# The source disk: one NTFS partition at 2048 with files of a few sizes.
raw=$work/source.img src=$work/src
mkdir -p "$src"
truncate -s 24M "$raw"
printf 'label: dos\nunit: sectors\n\nstart=2048, size=45056, type=7\n' | sfdisk -q "$raw"
python3 - "$src" <<'PY'
import os, random, sys
rng = random.Random(220)
for name, size in [('notes.txt', 40), ('letter.doc', 1500), ('photo.jpg', 200000), ('archive.bin', 3000000)]:
    with open(os.path.join(sys.argv[1], name), 'wb') as f:
        f.write(rng.randbytes(size))
PY
truncate -s $((45056 * 512)) "$work/ntfs.vol"
mkntfs -F -Q -q -s 512 -p 2048 -L SXRAIDNTFS "$work/ntfs.vol" > /dev/null 2>&1
: > "$work/ntfs.sums"
for f in notes.txt letter.doc photo.jpg archive.bin; do
  ntfscp -f "$work/ntfs.vol" "$src/$f" "$f" > /dev/null 2>&1
  printf '%s  %s\n' "$(sha256sum < "$src/$f" | cut -d' ' -f1)" "$f" >> "$work/ntfs.sums"
done
dd if="$work/ntfs.vol" of="$raw" bs=512 seek=2048 conv=notrunc,sparse status=none

# Three members; member K one MiB longer than member K-1 past the data.
python3 "$here/../fixtures/make_raid.py" --md 5 3 64 "$raw" "$work/raid" > /dev/null
sectors=()
for k in 0 1 2; do
  member=$work/raid_m$k.img
  truncate -s $(( $(stat -c %s "$member") + k * 1048576 + 1048576 )) "$member"
  sectors+=($(( $(stat -c %s "$member") / 512 )))
done
before=$(cat "$work"/raid_m*.img | sha256sum)
for k in 0 1 2; do
  devices+=("$(losetup --read-only --find --show "$work/raid_m$k.img")")
done

# leg NAME LABEL [LOST_FS]: one run of the program, the row LABEL scanned
# (with LOST_FS the lost-partition search's partition of that file system).
leg() {
  local name=$1 label=$2 lost=${3:-}
  local run=$work/$1 dest=$work/$1-dest status=0
  mkdir -p "$run/home/run" "$dest" "$run/tsk" "${SX_ROAD_KEEP:-$run}"
  chmod 700 "$run/home/run"
  if [ -n "$lost" ]; then
    # The volume is below the size a fresh install hides from the search:
    # this user has turned the hiding off on the General page.
    mkdir -p "$run/home/config/Vorlith"
    printf '[General]\nHideSmallDisk=false\n' > "$run/home/config/Vorlith/DiroRavoreroZuzi.ini"
  fi
  road_run "$run" 600 "$program" "$plugins" \
    SX_ROAD_RAID="$(IFS=,; echo "${sectors[*]}")" SX_ROAD_RAID_BLOCK="64 KB" SX_ROAD_RAID_PARITY="Left Synchronous" \
    SX_ROAD_LABEL="$label" SX_ROAD_LOST="$lost" SX_ROAD_LOST_FS="$lost" SX_ROAD_DEST="$dest" \
    SX_ROAD_PAGE="${SX_ROAD_KEEP:-$run}/${name}_road_page.png" || status=$?
  road_check_ended "$name" "$run" "$status"
  if [ -n "$lost" ]; then
    grep -q "listed: .*|$lost|2048|" "$run/road.log" || { echo "FAIL: $name: the search listed no $lost at 2048"; exit 1; }
  fi
  road_check_saved "$name" "$run"
  [ "$(cat "$work"/raid_m*.img | sha256sum)" = "$before" ] || { echo "FAIL: $name: a member image changed"; exit 1; }
  [ -d "$dest/#Root" ] || { echo "FAIL: $name: no #Root in the destination"; ls -R "$dest"; exit 1; }
  tsk_recover -e -o 2048 "$raw" "$run/tsk" > /dev/null
  python3 "$here/main_road_check.py" "$work/ntfs.sums" "$run/tsk" "$dest/#Root"
}
leg raid "Raid-Vol 0"
leg raid_lost "RAID 5" NTFS
echo "PASS"
