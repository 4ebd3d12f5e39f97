#!/usr/bin/env bash
# A user's main road in the real program on a real X server, once per
# image (FAT32, NTFS, and exFAT where exfat-fuse can fill one): start with fresh settings, "Everything", the image's volume tile,
# Scan, mark all, Recover into an empty folder, close the window keeping the
# scan; start again (the FAT volume with a look-alike of another label and
# serial attached beside it), resume the kept scan, mark all, Recover into a
# second empty folder. The program runs unmodified; the roaddriver plugin acts for
# the user. What it saved is checked against tsk_recover and the originals
# both times; the image stays unchanged; the program prints no Qt message of
# tests/support/qt_fault_messages.txt.
# The imaging road: Create Image of the FAT volume's tile into an empty
# folder, the created image's volume scanned and everything recovered; the
# image holds the volume's bytes and what was saved is checked as above.
# The lost-partition road: a disk whose one partition at sector 2048 holds
# the FAT volume, its partition table wiped; "Can't Find Drive", the disk,
# Search, the FAT32 partition found, Scan, everything recovered; what was
# saved equals tsk_recover -o 2048 of the intact disk and the originals.
# The Mac roads: an HFS+ partition (xorriso's volume) and an APFS partition
# (the public container) of GPT disks, each scanned, kept, resumed and
# recovered twice like the volumes above; and the same container with its
# volume encrypted, whose password question is answered on the scan and on
# the resume with a wrong password first (the question comes again), then
# the right one; what it saved equals tsk_recover's copy of the plain one.
# The BitLocker road: a small NTFS volume encrypted with XTS-AES-128, whose
# tile ("Local Disk (loop3)": a locked volume shows no label) is matched
# exactly; Scan, the question answered with a wrong recovery password (the
# "Failed Scan" message), Scan again, the right one typed; everything
# recovered and checked against tsk_recover of the plain volume and the
# originals; the recovery password is found in no log or setting.
#
# Usage: main_road.sh PROGRAM PLUGIN_DIR
# Exits 77 (skipped) without root, loop devices or the outside tools.
set -euo pipefail
case "${1:-}" in -h|--help) sed -n '2,/^[^#]/{/^#/{s/^# \{0,1\}//;p}}' "$0"; exit 0 ;; esac
program=$1
plugins=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# Its loop devices go on the record the check after the test run reads.
. "$here/../fixtures/loops.sh"
export PATH="$PATH:/usr/sbin:/sbin"

skip() { echo "SKIP: $1"; exit 77; }
[ "$(id -u)" = 0 ] || skip "needs root to attach loop devices"
[ -e /dev/loop-control ] || skip "no /dev/loop-control"
for tool in Xvfb losetup mkfs.vfat mcopy mkntfs ntfscp sfdisk mmls tsk_recover sha256sum python3 convert cjpeg \
            xorriso sgdisk fls icat xz; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
[ -f "$plugins/generic/libroaddriver.so" ] || { echo "FAIL: no driver plugin in $plugins/generic"; exit 1; }

# The roads find their volumes by the labels the tiles show, and another run
# of this test on the machine (another checkout, a CI run beside it)
# attaches volumes of the same labels: runs take turns, from the fixtures
# (the exFAT one is filled through a loop device) to the last road. The
# driver ends a road that still sees a second tile of its label.
exec 9> /tmp/sx-main-road.lock
flock -w 1200 9 || { echo "FAIL: another run of this test held /tmp/sx-main-road.lock for 1200 s"; exit 1; }

work=$(mktemp -d /tmp/sx-main-road.XXXXXX)
devices=()
others=()
lanes=()
detach_own() {
  local d
  for d in "${devices[@]}" "${others[@]}"; do losetup -d "$d" 2>/dev/null || true; done
}
cleanup() {
  local pid
  # A lane's shell acts on the signal once its program start has ended:
  # that start (the time limit's process) is ended first.
  for pid in "${lanes[@]}"; do pkill -TERM -P "$pid" 2>/dev/null || true; kill "$pid" 2>/dev/null || true; done
  for pid in "${lanes[@]}"; do wait "$pid" 2>/dev/null || true; done
  detach_own
  rm -rf "$work"
}
trap cleanup EXIT

bash "$here/../fixtures/make_main_road.sh" "$work"

# A loop device's detach is announced as a change of its medium, and every
# running program answers a storage change by listing its drives anew, in
# the middle of whatever page it shows. The lanes below run programs at
# once, so a lane detaches only while no program runs: a program holds the
# "running" lock shared from its start to its end, a detach holds it
# exclusively, and the "gate" lock, which a start passes and a detach holds
# while it waits, keeps new starts back until the waiting detach is done.
# run_program CMD...: CMD as a program start of this lane.
run_program() {
  local status=0
  flock -x "$gate"
  flock -s "$running"
  flock -u "$gate"
  "$@" || status=$?
  flock -u "$running"
  return "$status"
}
# detach DEV...: the devices detached while no program runs.
detach() {
  local status=0
  flock -x "$gate"
  flock -x "$running"
  losetup -d "$@" || status=$?
  flock -u "$running"
  flock -u "$gate"
  return "$status"
}

# start NAME LABEL LEG DEST [ENV...]: one program start over NAME.img,
# attached read-only (a new loop device each time, as after a reboot), with
# the driver's settings; the image must come out unchanged. The device is
# never $avoid (the one the scan was kept from, for a resume): the lanes
# below free and take devices beside it.
avoid=
start() {
  local name=$1 label=$2 leg=$3 dest=$4
  shift 4
  local img=$work/$name.img run=$work/$name
  local before device status=0
  before=$(sha256sum < "$img")
  device=$(losetup --read-only --find --show "$img")
  devices+=("$device")
  if [ "$device" = "$avoid" ]; then
    device=$(losetup --read-only --find --show "$img")
    devices+=("$device")
    detach "$avoid"
    devices=("$device")
  fi
  last_device=$device
  # A disk's tile names the disk by its device: "Untitled Disk (loop3)";
  # a volume without a label shows "Local Disk (loop3)".
  [ "$label" = DISK ] && label="($(basename "$device"))"
  [ "$label" = VOLUME ] && label="Local Disk ($(basename "$device"))"
  echo "== $name ($leg): $img on $device"
  # GStreamer's plugin list is kept between the starts of a lane (below), as
  # a user's cache keeps it (each fresh cache folder would have it rebuilt,
  # about 2 s), and no two programs write one list at once. The
  # video sink named is Qt's first choice on X11: without it, and without
  # that sink installed, Qt tries every video sink GStreamer has, and the
  # DRM sink's search for a graphics device that a machine without one does
  # not have takes 1 to 5 s of every start; Qt finds no window sink either way.
  run_program env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u QT_QPA_PLATFORMTHEME -u QT_STYLE_OVERRIDE \
    HOME="$run/home" XDG_CONFIG_HOME="$run/home/config" XDG_CACHE_HOME="$run/home/cache" \
    XDG_DATA_HOME="$run/home/data" XDG_RUNTIME_DIR="$run/home/run" LANG=C.UTF-8 LC_ALL=C.UTF-8 \
    QT_QPA_PLATFORM=xcb QT_PLUGIN_PATH="$plugins" QT_QPA_GENERIC_PLUGINS=roaddriver \
    QT_GSTREAMER_PLAYBIN_AUDIOSINK=fakesink GST_REGISTRY="$work/gst-registry-$lane.bin" \
    QT_GSTREAMER_WINDOW_VIDEOSINK=xvimagesink QT_GSTREAMER_WIDGET_VIDEOSINK=xvimagesink \
    SX_ROAD_LABEL="$label" SX_ROAD_DEST="$dest" SX_ROAD_LOG="$run/$leg.log" SX_ROAD_SHOT="$run/screen.png" \
    SX_ROAD_PAGE="${SX_ROAD_KEEP:-$run}/main_road_${name}_${leg}_page.png" "$@" \
    timeout -k 5 300 bash "$here/with_xvfb.sh" "-screen 0 1600x1000x24" "$program" > "$run/$leg.program.log" 2>&1 || status=$?
  cat "$run/$leg.log" 2>/dev/null || true
  if [ "$status" != 0 ]; then
    echo "FAIL: $name ($leg): the program ended with $status"
    grep -v "SetInputFocus" "$run/$leg.program.log" | tail -n 30 || true
    [ -f "$run/screen.png" ] && cp "$run/screen.png" "${SX_ROAD_KEEP:-/tmp}/main_road_${name}_$leg.png" \
      && echo "screen kept at ${SX_ROAD_KEEP:-/tmp}/main_road_${name}_$leg.png"
    exit 1
  fi
  grep -q "Data saved successfully" "$run/$leg.log" || { echo "FAIL: $name ($leg): no \"Data saved successfully\""; exit 1; }
  # No style sheet Qt dropped, no missing connection, no painter misused.
  python3 "$here/qt_faults.py" "$run/$leg.program.log" || { echo "FAIL: $name ($leg): Qt printed the messages above"; exit 1; }
  detach "$device"
  devices=()
  [ "$(sha256sum < "$img")" = "$before" ] || { echo "FAIL: $name ($leg): the image changed"; exit 1; }
  [ -d "$dest/#Root" ] || { echo "FAIL: $name ($leg): no #Root in the destination"; ls -R "$dest"; exit 1; }
}

# road NAME LABEL [TSK_IMAGE SUMS PASSWORD TSK_ARGS...]: scan and recover,
# keeping the scan on the way out; then a second start resumes the kept scan
# and recovers again into another folder. Both recoveries are checked
# against tsk_recover (of TSK_IMAGE with TSK_ARGS, else of the image) and the
# originals (SUMS, else NAME.sums); PASSWORD answers the password question.
road() {
  local name=$1 label=$2
  local img=$work/$name.img run=$work/$name
  local tsk_img=${3:-$img} sums=${4:-$work/$name.sums} password=${5:-}
  local tsk_args=("${@:6}")
  local secret=()
  [ -n "$password" ] && secret=(SX_ROAD_PASSWORD="$password")
  mkdir -p "$run/home/run" "$run/dest" "$run/resumed" "$run/tsk" "${SX_ROAD_KEEP:-$run}"
  chmod 700 "$run/home/run"
  # The FAT volume's photo is previewed and its movie played before the
  # first recovery (no sound server here: GStreamer plays into a fake sink).
  local preview=()
  [ "$name" = fat ] && preview=(SX_ROAD_PREVIEW="${SX_ROAD_KEEP:-$run}/main_road_fat_preview.png")
  start "$name" "$label" scan "$run/dest" SX_ROAD_SCANFILE="$run/kept.DAT" "${preview[@]}" "${secret[@]}"
  if [ -n "$password" ]; then
    grep -q "message: the password does not unlock the volume" "$run/scan.log" \
      || { echo "FAIL: $name: no retry after the wrong password"; exit 1; }
    ! grep -qF "$password" "$run/kept.DAT" || { echo "FAIL: $name: the kept scan holds the password"; exit 1; }
  fi
  if [ "$name" = fat ]; then
    grep -q "the preview kept at" "$run/scan.log" || { echo "FAIL: $name: the photo was not previewed"; exit 1; }
    grep -q "the movie played to its end" "$run/scan.log" || { echo "FAIL: $name: the movie was not played"; exit 1; }
  fi
  grep -q "Scan information is saved successfully" "$run/scan.log" || { echo "FAIL: $name: the scan was not kept"; exit 1; }
  tsk_recover -e "${tsk_args[@]}" "$tsk_img" "$run/tsk" > /dev/null
  python3 "$here/main_road_check.py" "$sums" "$run/tsk" "$run/dest/#Root"
  # Another device takes the first free loop device, so the image comes back
  # under another name, as after a restart with other disks attached.
  truncate -s 1M "$run/other.img"
  local other alike=()
  other=$(losetup --find --show "$run/other.img")
  others+=("$other")
  # Beside the FAT volume a look-alike: a 64 MiB FAT32 volume of the same
  # layout under another label and serial, as a second stick of one make
  # formatted alike. The resume takes the kept scan's own volume by what it
  # carries, unasked.
  if [ "$name" = fat ]; then
    rm -f "$run/tour.img"
    mkfs.vfat -C -F 32 -s 1 -n TOURFAT -i 70C5A1E2 "$run/tour.img" 65536 > /dev/null
    alike=("$(losetup --read-only --find --show "$run/tour.img")")
    others+=("${alike[@]}")
  fi
  avoid=$last_device
  start "$name" "$label" resume "$run/resumed" SX_ROAD_SCANFILE="$run/kept.DAT" SX_ROAD_RESUME=1 "${secret[@]}"
  avoid=
  detach "$other" "${alike[@]}"
  others=()
  if [ -n "$password" ]; then
    grep -q "message: the password does not unlock the volume" "$run/resume.log" \
      || { echo "FAIL: $name: the resume did not ask for the password again"; exit 1; }
  fi
  # The resumed page files the loaded files in its File Type view again.
  grep -Eq "FileListTree: [1-9][0-9]* top items, shown [0-9]+, [1-9][0-9]* under the first" "$run/resume.log" \
    || { echo "FAIL: $name: the resumed scan's File Type view is empty"; exit 1; }
  python3 "$here/main_road_check.py" "$sums" "$run/tsk" "$run/resumed/#Root"
  # The saves' hash lists are named by their time, and their case reports
  # carry it (both checked above).
  diff <(cd "$run/dest" && find . -type f ! -regex '\./#Root/[^/]*\.htm' ! -path './#Root/#Forensic Report/*' -exec sha256sum {} + | sort -k2) \
       <(cd "$run/resumed" && find . -type f ! -regex '\./#Root/[^/]*\.htm' ! -path './#Root/#Forensic Report/*' -exec sha256sum {} + | sort -k2) \
    || { echo "FAIL: $name: the resumed recovery differs from the first"; exit 1; }
}

# image_road: with fresh settings, "Create Image", the FAT volume's tile,
# Create, an image file in an empty folder; the notice of success, the
# created image's volume (the page's first entry) scanned, everything
# recovered. The image starts with the volume's bytes; what was saved
# equals tsk_recover's copy of the source and the originals.
image_road() {
  local run=$work/image
  local created=$run/images/fat-volume.img
  mkdir -p "$run/home/run" "$run/dest" "$run/images" "$run/tsk" "${SX_ROAD_KEEP:-$run}"
  chmod 700 "$run/home/run"
  # The FAT volume under a name of this road's own: start() keeps its
  # settings and logs in $work/image, apart from the FAT road's.
  ln -sf fat.img "$work/image.img"
  start image SXROADFAT create "$run/dest" SX_ROAD_IMAGE="$created"
  grep -q "message: Image created successfully." "$run/create.log" \
    || { echo "FAIL: image: no \"Image created successfully.\""; exit 1; }
  grep -q "listed: fat-volume.img |64.00 MB|FAT32|" "$run/create.log" \
    || { echo "FAIL: image: the created image is not listed as a 64 MB FAT32 volume"; exit 1; }
  [ "$(find "$run/images" -mindepth 1 | wc -l)" = 1 ] && [ -f "$created" ] \
    || { echo "FAIL: image: the folder does not hold just the image"; ls -la "$run/images"; exit 1; }
  local bytes
  bytes=$(stat -c %s "$work/fat.img")
  [ "$(stat -c %s "$created")" -ge "$bytes" ] || { echo "FAIL: image: the image is shorter than the volume"; exit 1; }
  if [ "$(head -c "$bytes" "$created" | sha256sum)" != "$(sha256sum < "$work/fat.img")" ]; then
    echo "FAIL: image: the image's data differ from the volume's; the first differing bytes (offset, image, volume):"
    cmp -l <(head -c "$bytes" "$created") "$work/fat.img" | head -n 20 || true
    echo "differing bytes: $(cmp -l <(head -c "$bytes" "$created") "$work/fat.img" | wc -l)"
    exit 1
  fi
  tsk_recover -e "$work/fat.img" "$run/tsk" > /dev/null
  python3 "$here/main_road_check.py" "$work/fat.sums" "$run/tsk" "$run/dest/#Root"
}

# lost_road: the FAT volume as the one partition of a disk at 2048 (the
# intact copy), then the same disk with its partition entries (446-509)
# zeroed; the wiped disk searched for lost partitions, its FAT32 partition
# scanned and everything recovered, checked against the intact copy.
lost_road() {
  local run=$work/lost
  local intact=$work/lost-intact.img
  mkdir -p "$run/home/run" "$run/dest" "$run/tsk" "${SX_ROAD_KEEP:-$run}"
  chmod 700 "$run/home/run"
  local fat_bytes
  fat_bytes=$(stat -c %s "$work/fat.img")
  truncate -s $((fat_bytes + 2 * 1024 * 1024)) "$intact"
  printf 'label: dos\nstart=2048, size=%d, type=c\n' $((fat_bytes / 512)) | sfdisk -q "$intact"
  dd if="$work/fat.img" of="$intact" bs=1M seek=1 conv=notrunc status=none
  mmls "$intact" | grep -q "000002048" || { echo "FAIL: lost: the intact disk has no partition at 2048"; exit 1; }
  cp "$intact" "$work/lost.img"
  dd if=/dev/zero of="$work/lost.img" bs=1 seek=446 count=64 conv=notrunc status=none
  ! mmls "$work/lost.img" 2>/dev/null | grep -q "000002048" \
    || { echo "FAIL: lost: the wiped disk still has its table"; exit 1; }
  # The fixture's partition is 64 MiB, below the size a fresh install hides
  # from the search: this user has turned the hiding off on the General page.
  mkdir -p "$run/home/config/Vorlith"
  printf '[General]\nHideSmallDisk=false\n' > "$run/home/config/Vorlith/DiroRavoreroZuzi.ini"
  start lost DISK scan "$run/dest" SX_ROAD_LOST=1
  grep -q "message: Process to search lost partitions completed." "$run/scan.log" \
    || { echo "FAIL: lost: the search did not complete"; exit 1; }
  grep -q "listed: .*|FAT32|2048|" "$run/scan.log" \
    || { echo "FAIL: lost: the FAT32 partition at 2048 was not listed"; exit 1; }
  tsk_recover -e -o 2048 "$intact" "$run/tsk" > /dev/null
  python3 "$here/main_road_check.py" "$work/fat.sums" "$run/tsk" "$run/dest/#Root"
}

# bitlocker_road: the pages' BitLocker volume (page.img, with page.plain,
# the NTFS volume in the clear, beside it), scanned once with the recovery
# password typed after a wrong one.
bitlocker_road() {
  local run=$work/bitlocker made=$work/bitlocker-made status=0
  bash "$here/../fixtures/make_bitlocker_page_volume.sh" "$made" || status=$?
  if [ "$status" = 77 ]; then
    echo "bitlocker: no volume (a fixture tool is missing); that road is left out"
    return
  fi
  [ "$status" = 0 ] || { echo "FAIL: bitlocker: make_bitlocker_page_volume.sh ended with $status"; exit 1; }
  mv "$made/page.img" "$work/bitlocker.img"
  (cd "$made/files" && sha256sum note.txt data.bin) > "$work/bitlocker.sums"
  local recovery
  recovery=$(sed -n 's/^RECOVERY=//p' "$made/page.img.keys")
  [ -n "$recovery" ] || { echo "FAIL: bitlocker: the fixture names no recovery password"; exit 1; }
  mkdir -p "$run/home/run" "$run/dest" "$run/tsk" "${SX_ROAD_KEEP:-$run}"
  chmod 700 "$run/home/run"
  start bitlocker VOLUME scan "$run/dest" SX_ROAD_LABEL_EXACT=1 SX_ROAD_RECOVERY_PASSWORD="$recovery"
  grep -q "message: Failed to scan encrypted drive\..*the password is invalid" "$run/scan.log" \
    || { echo "FAIL: bitlocker: no \"Failed Scan\" message after the wrong recovery password"; exit 1; }
  ! grep -rqF "$recovery" "$run/home" "$run/scan.program.log" "$run/scan.log" \
    || { echo "FAIL: bitlocker: the recovery password was written down"; exit 1; }
  tsk_recover -e "$made/page.plain" "$run/tsk" > /dev/null
  python3 "$here/main_road_check.py" "$work/bitlocker.sums" "$run/tsk" "$run/dest/#Root"
}

# ext_road: an ext4 partition of a disk; the program finds it through the
# disk's partition table (the tile "/SXROADEXT (Volume 1)", its volume name),
# scans and recovers it once.
ext_road() {
  local run=$work/ext
  mkdir -p "$run/home/run" "$run/dest" "$run/tsk" "${SX_ROAD_KEEP:-$run}"
  chmod 700 "$run/home/run"
  start ext SXROADEXT scan "$run/dest"
  tsk_recover -e -o 2048 "$work/ext.img" "$run/tsk" > /dev/null
  python3 "$here/main_road_check.py" "$work/ext.sums" "$run/tsk" "$run/dest/#Root"
}
# whole_road NAME: the ext4 (extwhole) or HFS+ (hfswhole) volume of those
# disks written over a whole device, no partition table (a disk formatted
# whole): the tile named by the volume's name (blkid's LABEL), scanned and
# recovered once.
whole_road() {
  local name=$1 run=$work/$1 label last sums=$work/ext.sums
  if [ "$name" = extwhole ]; then
    dd if="$work/ext.img" of="$work/extwhole.img" bs=1M skip=1 count=40 status=none
  else
    last=$(sgdisk -i 1 "$work/hfs.img" | sed -n 's/^Last sector: \([0-9]*\).*/\1/p')
    dd if="$work/hfs.img" of="$work/hfswhole.img" bs=512 skip=2048 count=$((last - 2047)) status=none
    sums=$work/hfs.sums
  fi
  mkdir -p "$run/home/run" "$run/dest" "$run/tsk" "${SX_ROAD_KEEP:-$run}"
  chmod 700 "$run/home/run"
  label=$(blkid -p -o value -s LABEL "$work/$name.img")
  [ -n "$label" ] || { echo "FAIL: $name: blkid finds no label"; exit 1; }
  start "$name" "$label" scan "$run/dest"
  tsk_recover -e "$work/$name.img" "$run/tsk" > /dev/null
  python3 "$here/main_road_check.py" "$sums" "$run/tsk" "$run/dest/#Root"
}

# wants ROAD: SX_ROAD_ONLY is unset or names ROAD ("whole" names both
# whole-device roads).
wants() { [ -z "${SX_ROAD_ONLY:-}" ] || [ "$SX_ROAD_ONLY" = "$1" ]; }

# The program mostly waits (its splash, the drive list's settle time), so
# the roads run in three lanes at once, each lane's roads one after the
# other. No two lanes hold volumes of one label, so each road's tile is still
# the only one of its label; the devices are attached without partition
# scanning, so another lane's attach or detach is no storage change for a
# program (those are plain "change" events of a loop device; the devices
# themselves are made beforehand, below).
lane_1() {
  if wants fat; then road fat SXROADFAT; fi
  if wants image; then image_road; fi
  if wants lost; then lost_road; fi
  if wants bitlocker; then bitlocker_road; fi
}
lane_2() {
  if wants ntfs; then road ntfs SXROADNTFS; fi
  if [ -f "$work/exfat.img" ]; then
    if wants exfat; then road exfat SXROADEXFAT; fi
  else
    echo "exfat: no image (exfat-fuse or FUSE missing); that road is left out"
  fi
  if wants hfs; then road hfs SXROADHFS "$work/hfs.img" "$work/hfs.sums" "" -o 2048; fi
  if wants whole; then whole_road hfswhole; fi
}
lane_3() {
  if wants apfs; then road apfs apfs_test "$work/apfs.img" "$work/apfs.sums" "" -o 2048 -P apfs -B 107; fi
  if [ -f "$work/apfsenc.img" ]; then
    if wants apfsenc; then
      road apfsenc apfs_test "$work/apfs.img" "$work/apfs.sums" "$(cat "$work/apfsenc.password")" -o 2048 -P apfs -B 107
    fi
  else
    echo "apfsenc: no image (python3-cryptography missing); that road is left out"
  fi
  if wants ext; then ext_road; fi
  if wants whole; then whole_road extwhole; fi
}

# A loop device the kernel makes for an attach (losetup takes the first free
# one and makes it when none is free) is announced as a new block device, a
# storage change that every running program answers by listing its drives
# anew. The lanes hold up to three devices each at once: as many free ones
# are made here, before any program starts, so that the lanes only attach
# and detach devices that exist.
truncate -s 1M "$work/spare.img"
for n in $(seq 9); do
  others+=("$(losetup --read-only --find --show "$work/spare.img")")
done
for d in "${others[@]}"; do losetup -d "$d"; done
others=()

# Each lane in a subshell of its own, which detaches its own devices however
# it ends; its output is printed once all have ended, lane by lane.
trap 'exit 143' TERM INT
for n in 1 2 3; do
  (
    lane=$n
    exec {gate}>> "$work/gate.lock" {running}>> "$work/running.lock"
    devices=()
    others=()
    trap detach_own EXIT
    trap 'exit 143' TERM INT
    "lane_$n"
  ) > "$work/lane$n.log" 2>&1 &
  lanes+=("$!")
done
failed=()
for n in 1 2 3; do
  status=0
  wait "${lanes[$((n - 1))]}" || status=$?
  [ "$status" = 0 ] || failed+=("lane $n (status $status)")
done
lanes=()
for n in 1 2 3; do
  echo "---- lane $n"
  cat "$work/lane$n.log"
done
[ "${#failed[@]}" = 0 ] || { echo "FAIL: ${failed[*]}"; exit 1; }
echo "PASS"
