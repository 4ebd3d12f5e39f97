#!/usr/bin/env bash
# Bootwright's road in the real program on a real X server: the stick
# picked, "Create Recovery Drive", OK, the boot files downloaded from a
# local HTTPS server, the stick written (a close meanwhile is refused),
# "Process completed", and Cancel
# starting the main program. The program runs unmodified from a program
# folder of its own (the fixture media folder, a stand-in Salvorix that
# leaves a mark); the bootwrightdriver plugin acts for the user. It runs in
# a private mount namespace where /sys/block shows a loop device over a
# 9 GiB sparse image as a removable disk behind USB, and /etc/ssl/certs
# also trusts the server's own certificate. Afterwards the image is checked
# by fdisk, fsck.fat, mdir and mcopy, and booted by OVMF in qemu from USB
# storage; the program printed no Qt message of
# tests/support/qt_fault_messages.txt.
#
# Usage: bootable_road.sh PROGRAM PLUGIN_DIR
# Exits 77 (skipped) without root, loop devices, unshare or the outside tools.
set -euo pipefail
case "${1:-}" in -h|--help) sed -n '2,/^[^#]/{/^#/{s/^# \{0,1\}//;p}}' "$0"; exit 0 ;; esac
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# Its loop devices go on the record the check after the test run reads.
. "$here/../fixtures/loops.sh"
source_dir=$(cd "$here/../.." && pwd)
export PATH="$PATH:/usr/sbin:/sbin"

# Inside the namespace: the made-up /sys/block and certificates, then the
# program. Arguments: WORK DEVICE PROGRAM PLUGIN_DIR.
if [ "${1:-}" = --inside ]; then
  work=$2 device=$3 program=$4 plugins=$5
  name=$(basename "$device")
  fake=$work/fakesys
  scsi=$fake/devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host7/target7:0:0/7:0:0:0
  disk=$scsi/block/$name
  mkdir -p "$disk/queue" "$disk/loop" "$fake/block"
  cat "/sys/block/$name/size" > "$disk/size"
  cat "/sys/block/$name/dev" > "$disk/dev"
  cat "/sys/block/$name/loop/backing_file" > "$disk/loop/backing_file"
  echo 1 > "$disk/removable"
  echo 512 > "$disk/queue/logical_block_size"
  echo "Bootwright" > "$scsi/vendor"
  echo "Road Stick" > "$scsi/model"
  echo "BWROAD0001" > "$scsi/serial"
  ln -s "$scsi" "$disk/device"
  ln -s "$disk" "$fake/block/$name"
  mount --bind "$fake/block" /sys/block

  certs=$work/certs
  mkdir -p "$certs"
  cp -a /etc/ssl/certs/. "$certs/"
  cp "$work/cert.pem" "$certs/bootwright-road.pem"
  ln -sf bootwright-road.pem "$certs/$(openssl x509 -hash -noout -in "$work/cert.pem").0"
  cat "$work/cert.pem" >> "$certs/ca-certificates.crt"
  mount --bind "$certs" /etc/ssl/certs

  home=$work/home
  exec env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u QT_QPA_PLATFORMTHEME -u QT_STYLE_OVERRIDE \
    HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" XDG_DATA_HOME="$home/data" \
    XDG_RUNTIME_DIR="$home/run" LANG=C.UTF-8 LC_ALL=C.UTF-8 \
    QT_QPA_PLATFORM=xcb QT_PLUGIN_PATH="$plugins" QT_QPA_GENERIC_PLUGINS=bootwrightdriver \
    SX_BOOT_STICK="Bootwright Road Stick" SX_BOOT_LOG="$work/road.log" \
    timeout -k 5 1500 bash "$here/with_xvfb.sh" "-screen 0 1600x1000x24" "$program"
fi

program=$1
plugins=$2
skip() { echo "SKIP: $1"; exit 77; }
[ "$(id -u)" = 0 ] || skip "needs root to attach loop devices and mount in a namespace"
[ -e /dev/loop-control ] || skip "no /dev/loop-control"
for tool in Xvfb losetup partx unshare mount parted mkfs.vfat mcopy mdir fsck.fat fdisk openssl python3 cmp \
            grub-mkstandalone qemu-system-x86_64; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
firmware=/usr/share/ovmf/OVMF.fd
[ -f "$firmware" ] || skip "OVMF is not installed"
unshare --mount true 2>/dev/null || skip "unshare --mount is not allowed here"
[ -f "$plugins/generic/libbootwrightdriver.so" ] || { echo "FAIL: no driver plugin in $plugins/generic"; exit 1; }

work=$(mktemp -d /tmp/sx-bootable-road.XXXXXX)
device=
server=
cleanup() {
  [ -z "$server" ] || kill "$server" 2>/dev/null || true
  # Partitions parted told the kernel of would outlive the detach.
  [ -z "$device" ] || partx -d "$device" 2>/dev/null || true
  [ -z "$device" ] || losetup -d "$device" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $1"
  [ ! -f "$work/program.log" ] || { echo "-- program output:"; grep -v SetInputFocus "$work/program.log" | tail -n 30; }
  exit 1
}

# The program folder: Bootwright, its catalogues, the media folder, and a
# stand-in main program that leaves a mark where it was started.
suite=$work/suite
mkdir -p "$suite/Resources"
cp "$program" "$suite/Bootwright"
[ ! -d "$(dirname "$program")/BootableTranslation" ] || cp -r "$(dirname "$program")/BootableTranslation" "$suite/"
status=0
bash "$source_dir/tests/fixtures/make_boot_media.sh" "$suite/Resources/media" || status=$?
[ "$status" = 77 ] && skip "the media folder's loader cannot be made"
[ "$status" = 0 ] || fail "make_boot_media.sh ended with $status"
mark=$work/salvorix-started
printf '#!/bin/sh\necho "$PWD" > "%s"\n' "$mark" > "$suite/Salvorix"
chmod 755 "$suite/Salvorix"

# The served boot files, at their minimum sizes, each with a mark of its own.
www=$work/www
mkdir -p "$www"
truncate -s 576716800 "$www/boot.wim"
printf 'BOOTWIM-ROAD' | dd of="$www/boot.wim" conv=notrunc status=none
truncate -s 1400000 "$www/bootmgr.efi"
printf 'BOOTMGR-ROAD' | dd of="$www/bootmgr.efi" conv=notrunc status=none
echo reachable > "$www/index.html"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" -days 2 \
  -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 2> "$work/openssl.log" \
  || { cat "$work/openssl.log"; fail "openssl made no certificate"; }
# The log is there before the server starts: the shell that opens it for
# the server may not have run yet when the loop below first reads it.
: > "$work/server.log"
python3 -u "$source_dir/tests/support/https_test_server.py" "$www" "$work/cert.pem" "$work/key.pem" \
  >> "$work/server.log" 2>&1 &
server=$!
port=
while [ -z "$port" ]; do
  kill -0 "$server" 2>/dev/null || { cat "$work/server.log"; fail "the https server ended"; }
  port=$(sed -n 's/^port \([0-9]*\)$/\1/p' "$work/server.log")
  [ -n "$port" ] || sleep 0.1
done

# The main program's product key names the local server and the files' digests.
image_sha=$(sha256sum "$www/boot.wim" | cut -d' ' -f1)
manager_sha=$(sha256sum "$www/bootmgr.efi" | cut -d' ' -f1)
key_dir="$work/home/config/Salvorix/Zaro Roravuzo"
mkdir -p "$key_dir" "$work/home/run"
chmod 700 "$work/home/run"
cat > "$key_dir/Salvorix for Windows.ini" <<INI
[General]
DownloadbootwimFile_Link=https://127.0.0.1:$port/boot.wim
Downloadbootmgr_Link=https://127.0.0.1:$port/bootmgr.efi
DownloadbootwimFile_Sha256=$image_sha
Downloadbootmgr_Sha256=$manager_sha
InternetCheck_Link=https://127.0.0.1:$port/index.html
INI

img=$work/stick.img
truncate -s 9G "$img"
device=$(losetup --find --show "$img")
echo "== stick $img on $device, server on port $port"

status=0
unshare --mount --propagation private bash "$here/bootable_road.sh" --inside "$work" "$device" "$suite/Bootwright" \
  "$plugins" > "$work/program.log" 2>&1 || status=$?
cat "$work/road.log" 2>/dev/null || true
[ "$status" = 0 ] || fail "Bootwright ended with $status"
grep -q "status: Process completed" "$work/road.log" || fail "no \"Process completed\""
grep -q "close while writing: refused" "$work/road.log" || fail "no close was refused while writing"
[ -f "$mark" ] || fail "Cancel did not start Salvorix"
[ "$(cat "$mark")" = "$suite" ] || fail "Salvorix started in $(cat "$mark"), not in the program folder"
python3 "$here/qt_faults.py" "$work/program.log" || fail "Qt printed the messages above"

# One primary partition, active, type c, from sector 2048, 8 GiB long.
table=$(fdisk -l "$img")
echo "$table" | grep -Eq '^\S+img1\s+\*\s+2048\s+[0-9]+\s+16777216\s+\S+\s+c\s' || { echo "$table"; fail "fdisk shows another table"; }
[ "$(echo "$table" | grep -Ec '^\S+img[0-9]+\s')" = 1 ] || { echo "$table"; fail "more than one partition"; }
fsck.fat -n "${device}p1" > "$work/fsck.log" 2>&1 || { cat "$work/fsck.log"; fail "fsck.fat finds faults"; }
listing=$(mdir -/ -i "$img@@1M" ::/)
for entry in "BOOTX64  EFI" "boot     wim" "bootmgr  efi" "readme   txt"; do
  echo "$listing" | grep -q "$entry" || { echo "$listing"; fail "the stick has no $entry"; }
done
mcopy -i "$img@@1M" ::/sources/boot.wim - | cmp - "$www/boot.wim" || fail "the stick's boot.wim differs"
mcopy -i "$img@@1M" ::/bootmgr.efi - | cmp - "$www/bootmgr.efi" || fail "the stick's bootmgr.efi differs"
partx -d "$device"
losetup -d "$device"
device=

# The firmware boots the stick from USB storage: the loader's marker.
timeout -k 5 600 qemu-system-x86_64 -machine q35,accel=tcg -m 256 -bios "$firmware" -display none \
  -serial "file:$work/serial.log" -no-reboot -nic none -device qemu-xhci \
  -drive "if=none,id=stick,format=raw,readonly=on,file=$img" -device usb-storage,drive=stick \
  > "$work/qemu.log" 2>&1 || { cat "$work/qemu.log"; fail "qemu ended with an error"; }
grep -aq BOOTWRIGHT-MEDIA-BOOTED "$work/serial.log" || { tail -c 400 "$work/serial.log"; fail "the stick did not boot"; }
echo "the firmware booted the stick"
echo "PASS"
