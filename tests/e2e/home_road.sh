#!/usr/bin/env bash
# The places a Linux user keeps files, in the real program on a real X
# server: the ext4, BTRFS (the home in subvolume "home", mounted on its own),
# exFAT (exfat-fuse) and NTFS (ntfs-3g) volumes of make_home_volumes.sh, each
# on a read-only loop device mounted read-only, and a user whose Desktop and
# Documents (user-dirs.dirs) are home/user/Desktop and home/user/Documents
# on it. One start per volume: "Everything", then Desktop, Documents and
# Choose Location (home/user typed into the folder picker) scanned in turn;
# the result page must open at the folder, its right pane list what fls
# (btrfs restore for BTRFS) lists directly below it, and what is recovered
# from there equal the originals (home_road_check.py). The ext4 start first
# opens the picker of Choose Location, a volume of its own label is attached
# while it is open, and Escape closes it: the program goes on with the tiles
# as before and none chosen. Volumes are found by their mounts and labels,
# never by a device's number; other loop devices may come and go.
# FAT32, HFS+ and APFS are held by tst_home_locations: this kernel mounts
# none of them.
# The program runs unmodified on its own Xvfb server under a window manager
# (openbox), as a user's desktop runs it; the roaddriver plugin
# (SX_ROAD_HOME) acts for the user, and the program prints no Qt message of
# tests/support/qt_fault_messages.txt.
#
# Usage: home_road.sh PROGRAM PLUGIN_DIR
# Exits 77 (skipped) without root, loop devices or the outside tools.
set -euo pipefail
case "${1:-}" in -h|--help) sed -n '2,/^[^#]/{/^#/{s/^# \{0,1\}//;p}}' "$0"; exit 0 ;; esac
# --under-wm PROGRAM (inside with_xvfb.sh): openbox on the server first, the
# program once it manages the screen; the program's status.
if [ "${1:-}" = --under-wm ]; then
  openbox --sm-disable > /dev/null 2>&1 &
  wm=$!
  for _ in $(seq 300); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    kill -0 "$wm" 2>/dev/null || { echo "FAIL: openbox ended before it managed the screen"; exit 1; }
    sleep 0.1
  done
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" \
    || { kill "$wm"; echo "FAIL: openbox did not manage the screen within 30 s"; exit 1; }
  out=0
  "$2" < /dev/null || out=$?
  kill "$wm" 2>/dev/null || true
  wait "$wm" 2>/dev/null || true
  exit "$out"
fi
program=$1
plugins=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# Its loop devices go on the record the check after the test run reads.
. "$here/../fixtures/loops.sh"
export PATH="$PATH:/usr/sbin:/sbin"

needs_loops Xvfb openbox xprop losetup mount umount mkfs.ext4 fls sha256sum python3
skip() { echo "SKIP: $1"; exit 77; }
[ -f "$plugins/generic/libroaddriver.so" ] || { echo "FAIL: no driver plugin in $plugins/generic"; exit 1; }

work=$(mktemp -d /tmp/sx-home-road.XXXXXX)
mounts=()
lanes=()
detach_on_exit
cleanup() {
  local m pid
  for pid in "${lanes[@]}"; do pkill -TERM -P "$pid" 2>/dev/null || true; kill "$pid" 2>/dev/null || true; done
  for pid in "${lanes[@]}"; do wait "$pid" 2>/dev/null || true; done
  for m in "${mounts[@]}"; do umount "$m" 2>/dev/null || true; done
  detach_own_loops
  rm -rf "$work"
}
trap cleanup EXIT
# A stop from outside (ctest's time limit, Ctrl-C) unmounts and detaches too.
trap 'exit 143' TERM INT
keep=${SX_ROAD_KEEP:-$work}
mkdir -p "$keep"

status=0
bash "$here/../fixtures/make_home_volumes.sh" "$work/fx" ext4 btrfs exfat ntfs || status=$?
[ "$status" = 77 ] && skip "make_home_volumes.sh lacks a tool"
[ "$status" = 0 ] || { echo "FAIL: make_home_volumes.sh ended with $status"; exit 1; }
# The volume attached under the open folder picker: a label and UUID of its own.
mkfs.ext4 -q -F -L SXHOMERFRSH -U 3d05e4a1-0305-4c0e-9a51-0000000003ff "$work/refresh.img" 4M

# mount_home KIND: the volume read-only on a read-only loop device; its
# home folder's place into homes[KIND]. A kind the fixture could not make
# here says why (status 3); a volume made (and so mounted once) that cannot
# be mounted now fails.
declare -A homes
mount_home() {
  local kind=$1 device mnt=$work/mnt/$1 top out=0
  [ "$(cat "$work/fx/$kind.txt")" = made ] || { echo "$kind: $(cat "$work/fx/$kind.txt")"; return 3; }
  device=$(losetup --read-only --find --show "$work/fx/$kind.img")
  top=$mnt
  [ "$kind" = btrfs ] && top=$mnt/home
  mkdir -p "$top"
  case $kind in
    ext4) mount -t ext4 -o ro,noload "$device" "$top" || out=$? ;;
    btrfs) mount -t btrfs -o ro,subvol=home "$device" "$top" || out=$? ;;
    exfat) mount.exfat-fuse -o ro "$device" "$top" > /dev/null 2>&1 || out=$? ;;
    ntfs) ntfs-3g -o ro "$device" "$top" || out=$? ;;
  esac
  [ "$out" = 0 ] || { echo "$kind: the volume cannot be mounted"; return 1; }
  mounts=("$top" "${mounts[@]}")
  homes[$kind]=$mnt/home/user
}

# start KIND LABEL [ENV...]: one start of the program by a user whose home
# is on KIND's volume; its checks.
start() {
  local kind=$1 label=$2 home=$3
  shift 3
  local run=$work/run-$kind listing=$work/fx/$kind.fls status=0
  [ "$kind" = btrfs ] && listing=$work/fx/btrfs.restore
  mkdir -p "$run/home/config" "$run/home/run" "$run/saved/desktop" "$run/saved/documents" "$run/saved/chosen"
  chmod 700 "$run/home/run"
  printf 'XDG_DESKTOP_DIR="%s"\nXDG_DOCUMENTS_DIR="%s"\n' "$home/Desktop" "$home/Documents" \
    > "$run/home/config/user-dirs.dirs"
  echo "== $kind: the home at $home"
  env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u QT_QPA_PLATFORMTHEME -u QT_STYLE_OVERRIDE \
    HOME="$run/home" XDG_CONFIG_HOME="$run/home/config" XDG_CACHE_HOME="$run/home/cache" \
    XDG_DATA_HOME="$run/home/data" XDG_RUNTIME_DIR="$run/home/run" LANG=C.UTF-8 LC_ALL=C.UTF-8 \
    QT_QPA_PLATFORM=xcb QT_PLUGIN_PATH="$plugins" QT_QPA_GENERIC_PLUGINS=roaddriver \
    SX_ROAD_HOME=1 SX_ROAD_LABEL="$label" SX_ROAD_CHOSEN="$home" SX_ROAD_DEST="$run/saved" \
    SX_ROAD_LOG="$run/road.log" SX_ROAD_SHOT="$run/screen.png" SX_ROAD_PAGE="$keep/home_road_$kind.png" "$@" \
    timeout -k 5 240 bash "$here/with_xvfb.sh" "-screen 0 1600x1000x24" bash "$here/home_road.sh" --under-wm "$program" > "$run/program.log" 2>&1 || status=$?
  cat "$run/road.log" 2>/dev/null || true
  if [ "$status" != 0 ]; then
    echo "FAIL: $kind: the program ended with $status"
    grep -v "SetInputFocus" "$run/program.log" | tail -n 30 || true
    cp "$run/program.log" "$keep/home_road_${kind}_program.log"
    [ -f "$run/screen.png" ] && cp "$run/screen.png" "$keep/home_road_${kind}_failed.png" \
      && echo "screen kept at $keep/home_road_${kind}_failed.png"
    return 1
  fi
  python3 "$here/qt_faults.py" "$run/program.log" || { echo "FAIL: $kind: Qt printed the messages above"; return 1; }
  python3 "$here/home_road_check.py" "$run/road.log" "$listing" "$work/fx/tree" "$run/saved" \
    || { echo "FAIL: $kind: see above"; return 1; }
}

declare -A labels=([ext4]=SXHOMEEXT4 [btrfs]=SXHOMEBTRFS [exfat]=SXHOMEEXF [ntfs]=SXHOMENTFS)
# SX_ROAD_ONLY=ext4 (or btrfs, exfat, ntfs) runs that start alone.
wants() { [ -z "${SX_ROAD_ONLY:-}" ] || [ "$SX_ROAD_ONLY" = "$1" ]; }
for kind in ext4 btrfs exfat ntfs; do
  wants "$kind" || continue
  out=0
  mount_home "$kind" || out=$?
  [ "$out" = 1 ] && { echo "FAIL: $kind"; exit 1; }
  if [ "$out" != 0 ]; then
    [ "$kind" = ext4 ] && skip "the ext4 home is needed"
    echo "$kind: that start is left out"
  fi
done

# The ext4 start alone, with the attach under the open picker; its device
# is detached once the program has ended (a detach is a storage change every
# running program answers).
failed=0
if wants ext4; then
  mkdir -p "$work/refresh"
  (
    for _ in $(seq 1200); do
      [ -f "$work/refresh/open" ] && break
      sleep 0.1
    done
    [ -f "$work/refresh/open" ] || exit 0
    losetup --read-only --find --show "$work/refresh.img" > "$work/refresh/device"
  ) &
  watcher=$!
  # Waited for in the background, so that a stop from outside is answered
  # at once (cleanup ends the lanes).
  start ext4 "${labels[ext4]}" "${homes[ext4]}" SX_ROAD_REFRESH="$work/refresh" SX_ROAD_REFRESH_LABEL=SXHOMERFRSH &
  lanes=("$!" "$watcher")
  wait "${lanes[0]}" || failed=1
  wait "$watcher" || true
  lanes=()
  [ -s "$work/refresh/device" ] && losetup -d "$(cat "$work/refresh/device")"
  grep -q "the refresh under the picker passed" "$work/run-ext4/road.log" 2>/dev/null \
    || { echo "FAIL: ext4: the refresh under the open picker was not passed"; failed=1; }
fi

# The others at once (the program mostly waits), each printed when all ended.
for kind in btrfs exfat ntfs; do
  [ -n "${homes[$kind]:-}" ] || continue
  start "$kind" "${labels[$kind]}" "${homes[$kind]}" > "$work/lane-$kind.log" 2>&1 &
  lanes+=("$!")
done
for pid in "${lanes[@]}"; do wait "$pid" || failed=1; done
lanes=()
for kind in btrfs exfat ntfs; do
  [ -f "$work/lane-$kind.log" ] && cat "$work/lane-$kind.log"
done
[ "$failed" = 0 ] || { echo "FAIL"; exit 1; }
echo "PASS"
