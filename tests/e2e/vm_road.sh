#!/usr/bin/env bash
# The virtual-machine road in the real program on a real X server: start
# with fresh settings, "Virtual Machine Recovery", "+" with a
# monolithicSparse VMDK that qemu-img made from a partitioned copy of the
# main road's FAT volume, Mount, the partition "VMDK-Vol 0", Scan, mark all,
# Recover into an empty folder, close with No to every question; then the
# same with a dynamic VHDX that qemu-img made from the main road's GPT disk
# with its ext4 partition. The program runs unmodified; the roaddriver
# plugin acts for the user. What it saved is checked like the main road's
# (main_road_check.py against fat.sums or ext.sums and tsk_recover of the
# raw disk); the images stay unchanged; the program prints no Qt message of
# tests/support/qt_fault_messages.txt.
#
# Usage: vm_road.sh PROGRAM PLUGIN_DIR
# Exits 77 (skipped) without the outside tools.
set -euo pipefail
case "${1:-}" in -h|--help) sed -n '2,/^[^#]/{/^#/{s/^# \{0,1\}//;p}}' "$0"; exit 0 ;; esac
program=$1
plugins=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/road_steps.sh"
export PATH="$PATH:/usr/sbin:/sbin"

skip() { echo "SKIP: $1"; exit 77; }
for tool in Xvfb mkfs.vfat mcopy sfdisk qemu-img tsk_recover mmls sha256sum python3 convert cjpeg ffmpeg; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
[ -f "$plugins/generic/libroaddriver.so" ] || { echo "FAIL: no driver plugin in $plugins/generic"; exit 1; }

work=$(mktemp -d /tmp/sx-vm-road.XXXXXX)
trap 'rm -rf "$work"' EXIT
bash "$here/../fixtures/make_main_road.sh" "$work"

# The FAT volume as the one partition of a disk at 1 MiB, then the VMDK.
raw=$work/disk.raw image=$work/vms/disk.vmdk
mkdir -p "$work/vms"
fat_bytes=$(stat -c %s "$work/fat.img")
truncate -s $((fat_bytes + 2 * 1024 * 1024)) "$raw"
printf 'label: dos\nstart=2048, size=%d, type=c\n' $((fat_bytes / 512)) | sfdisk -q "$raw"
dd if="$work/fat.img" of="$raw" bs=1M seek=1 conv=notrunc status=none
qemu-img convert -f raw -O vmdk -o subformat=monolithicSparse "$raw" "$image"
mmls "$raw" | grep -q "000002048" || { echo "FAIL: the raw disk has no partition at 2048"; mmls "$raw"; exit 1; }
vhdx=$work/vms/ext.vhdx
qemu-img convert -f raw -O vhdx -o subformat=dynamic "$work/ext.img" "$vhdx"
mmls "$work/ext.img" | grep -q "000002048" || { echo "FAIL: the GPT disk has no partition at 2048"; exit 1; }

# leg NAME IMAGE LABEL RAW SUMS: one run of the program over IMAGE, its
# partition LABEL (at sector 2048 of RAW) saved and checked against SUMS.
leg() {
  local name=$1 image=$2 label=$3 raw=$4 sums=$5
  local before run=$work/$1 dest=$work/$1-dest status=0
  before=$(sha256sum < "$image")
  mkdir -p "$run/home/run" "$dest" "$run/tsk" "${SX_ROAD_KEEP:-$run}"
  chmod 700 "$run/home/run"
  road_run "$run" 300 "$program" "$plugins" SX_ROAD_VM="$image" SX_ROAD_LABEL="$label" SX_ROAD_DEST="$dest" \
    SX_ROAD_PAGE="${SX_ROAD_KEEP:-$run}/${name}_road_page.png" || status=$?
  road_check_ended "$name" "$run" "$status"
  road_check_saved "$name" "$run"
  [ "$(sha256sum < "$image")" = "$before" ] || { echo "FAIL: $name: the image changed"; exit 1; }
  [ -d "$dest/#Root" ] || { echo "FAIL: $name: no #Root in the destination"; ls -R "$dest"; exit 1; }
  tsk_recover -e -o 2048 "$raw" "$run/tsk" > /dev/null
  python3 "$here/main_road_check.py" "$sums" "$run/tsk" "$dest/#Root"
}
leg vmdk "$image" "VMDK-Vol 0" "$raw" "$work/fat.sums"
leg vhdx "$vhdx" "VHDX-Vol 0" "$work/ext.img" "$work/ext.sums"
echo "PASS"
