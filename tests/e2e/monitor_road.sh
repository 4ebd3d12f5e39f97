#!/usr/bin/env bash
# The drive monitor's road in the real program on a real X server, started
# twice with a fresh home whose settings store holds FirstTimeLaunch=true
# and ShowTrayIcon=false. The disks are loop devices: one over a 64 MiB
# image of random bytes, an empty one as the clone's destination and, where
# FUSE and ddrescue are there, one whose listed sectors cannot be read
# (make_faulty_disk.sh). A stand-in smartctl first on PATH runs the real
# smartctl on the recorded debug report for the first (for the other two the
# same report with another model and serial; the kept virtio output for any
# other disk). The program runs unmodified from a program folder of its own
# whose name holds a blank, beside a stand-in notifier "Healthwisp"; a
# stand-in opener (xdg-mime, xdg-open) records what it is asked to open. The
# monitordriver plugin acts for the user and picks disks by their entry
# texts only.
#
# First start: the disk picked by its model, SMART Status, the table written
# out, Save Report, Screenshot, Settings with the alarm on, both thresholds
# typed and the tray box on, OK, Yes to the exit question. Checked: the
# table against smartctl -a -j of the same report (id, the hidden name
# column with its blanks back to "_", the first word of raw.string), the
# report with pdfinfo (A4) and pdftotext (model, serial "ZR123456",
# "Passed"), the picture, the store, the autostart entry
# (desktop-file-validate, Exec the notifier's absolute path with
# "Schedular"), the notifier running. Second start: the settings window
# shows the stored values; the tray box off, OK: the entry removed, the
# notifier ended. Scan Disk on the faulty disk must end "Scan Failed." with
# ddrescue's count of unreadable sectors; Clone Disk onto the empty disk
# "Disk Cloning complete." with both devices equal (cmp) and the source
# unchanged. Neither start prints a Qt message of
# tests/support/qt_fault_messages.txt. Screens are kept in SX_ROAD_KEEP.
#
# Usage: monitor_road.sh PROGRAM PLUGIN_DIR NOTIFIER_STANDIN
# Exits 77 (skipped) without root, loop devices or the outside tools.
# SX_MONITOR_KEEP_WORK=1 keeps the work folder (logs, the stand-ins' calls).
set -euo pipefail
case "${1:-}" in -h|--help) sed -n '2,/^[^#]/{/^#/{s/^# \{0,1\}//;p}}' "$0"; exit 0 ;; esac
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# Its loop devices go on the record the check after the test run reads.
. "$here/../fixtures/loops.sh"
source_dir=$(cd "$here/../.." && pwd)
export PATH="$PATH:/usr/sbin:/sbin"
program=$1
plugins=$2
notifier=$3
replay=$source_dir/tests/fixtures/smart/ata_replay.debug
other=$source_dir/tests/fixtures/smart/virtio_unknown_type.txt

skip() { echo "SKIP: $1"; exit 77; }
[ "$(id -u)" = 0 ] || skip "needs root to attach a loop device"
[ -e /dev/loop-control ] || skip "no /dev/loop-control"
for tool in Xvfb losetup blockdev cmp smartctl pdfinfo pdftotext desktop-file-validate python3 timeout; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
[ -f "$replay" ] || skip "no recorded smartctl report $replay"
[ -f "$plugins/generic/libmonitordriver.so" ] || { echo "FAIL: no driver plugin in $plugins/generic"; exit 1; }
real_smartctl=$(command -v smartctl)

work=$(mktemp -d /tmp/sx-monitor-road.XXXXXX)
folder="$work/program folder"
device=
target=
faulty=
standin_pids() {
  # This road's notifier only: processes whose program is our stand-in.
  local exe pid
  for exe in /proc/[0-9]*/exe; do
    [ "$(readlink "$exe" 2>/dev/null)" = "$folder/Healthwisp" ] || continue
    pid=${exe#/proc/}; echo "${pid%/exe}"
  done
}
cleanup() {
  local pid
  for pid in $(standin_pids); do kill "$pid" 2>/dev/null || true; done
  [ -z "$device" ] || losetup -d "$device" 2>/dev/null || true
  [ -z "$target" ] || losetup -d "$target" 2>/dev/null || true
  [ -z "$faulty" ] || bash "$source_dir/tests/fixtures/make_faulty_disk.sh" --remove "$work/faulty" || true
  [ -n "${SX_MONITOR_KEEP_WORK:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
keep=${SX_ROAD_KEEP:-$work}/monitor_road
mkdir -p "$keep"

# The program folder, the stand-ins and the fresh home.
bin=$work/bin home=$work/home
mkdir -p "$folder" "$bin" "$home/config" "$home/run"
chmod 700 "$home/run"
cp "$program" "$folder/Spindlewarde"
cp "$notifier" "$folder/Healthwisp"
[ -d "$(dirname "$program")/XVJTranslation" ] && ln -s "$(dirname "$program")/XVJTranslation" "$folder/XVJTranslation"
store="$home/config/Salvorix/Zaro Roravuzo/Spindlewarde for Windows.ini"
mkdir -p "$(dirname "$store")"
printf '[General]\nFirstTimeLaunch=true\nShowTrayIcon=false\n' > "$store"

# The disk, filled, and the clone's destination, empty; the destination's
# recorded report names another model and serial.
python3 "$source_dir/tests/fixtures/seeded_bytes.py" "monitor road disk" $((64 << 20)) "$work/disk.img"
truncate -s 64M "$work/target.img"
source_sum=$(sha256sum < "$work/disk.img")
device=$(losetup --find --show "$work/disk.img") || skip "no free loop device"
target=$(losetup --find --show "$work/target.img") || skip "no second free loop device"
# Another model and serial in the recorded report: digit NUMBER of both.
renamed() {
  sed -e "s/^\(048-063: .*\) 30 31 |\(.*\)D01|\$/\1 30 3$1 |\2D0$1|/" \
      -e "s/^016-031: 00 00 00 00 52 5a 32 31 34 33 36 35/016-031: 00 00 00 00 52 5a 32 31 34 33 3$((5 + $1)) 35/" "$replay"
}
renamed 2 > "$work/target.debug"
# The disk to scan: unreadable sectors served through FUSE (where this
# system can), with a report of its own.
scan_model=
if command -v ddrescue >/dev/null && command -v ddrescuelog >/dev/null; then
  if faulty=$(bash "$source_dir/tests/fixtures/make_faulty_disk.sh" "$work/faulty" 13300 15000 40000 131071 2> "$work/faulty.err"); then
    renamed 3 > "$work/faulty.debug"
  else
    faulty=
    echo "Scan Disk is not walked: no faulty disk here: $(tail -n 1 "$work/faulty.err")"
  fi
else
  echo "Scan Disk is not walked: ddrescue is not installed"
fi

cat > "$bin/smartctl" <<EOF
#!/usr/bin/env bash
# The road's smartctl: the recorded disk for $device, no SMART for any other.
node=\${!#}
printf '%s\n' "\$*" >> "$work/smartctl.calls"
if [ "\$node" = "$device" ]; then
  exec "$real_smartctl" "\${@:1:\$#-1}" - < "$replay"
elif [ "\$node" = "$target" ]; then
  exec "$real_smartctl" "\${@:1:\$#-1}" - < "$work/target.debug"
elif [ -n "$faulty" ] && [ "\$node" = "$faulty" ]; then
  exec "$real_smartctl" "\${@:1:\$#-1}" - < "$work/faulty.debug"
fi
cat "$other"
exit 1
EOF
cat > "$bin/xdg-mime" <<'EOF'
#!/usr/bin/env bash
# Every file is a PDF with a viewer.
case "$2" in
  filetype) echo application/pdf ;;
  default) echo road-viewer.desktop ;;
esac
EOF
cat > "$bin/xdg-open" <<EOF
#!/usr/bin/env bash
printf '%s\n' "\$1" > "$work/opened.tmp" && mv "$work/opened.tmp" "$work/opened"
EOF
chmod +x "$bin/smartctl" "$bin/xdg-mime" "$bin/xdg-open"

model=$("$real_smartctl" -i - < "$replay" | sed -n 's/^Device Model: *//p')
[ -n "$model" ] || { echo "FAIL: the recorded report names no model"; exit 1; }
target_model=$("$real_smartctl" -i - < "$work/target.debug" | sed -n 's/^Device Model: *//p')
[ -n "$target_model" ] && [ "$target_model" != "$model" ] || { echo "FAIL: the destination's report names no model of its own"; exit 1; }
[ -z "$faulty" ] || scan_model=$("$real_smartctl" -i - < "$work/faulty.debug" | sed -n 's/^Device Model: *//p')

# One start of the program; PASS is "first" or "again".
start() {
  local pass=$1
  env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u QT_QPA_PLATFORMTHEME -u QT_STYLE_OVERRIDE -u BROWSER \
    PATH="$bin:$PATH" HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
    XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run" LANG=C.UTF-8 LC_ALL=C.UTF-8 \
    QT_QPA_PLATFORM=xcb QT_PLUGIN_PATH="$plugins" QT_QPA_GENERIC_PLUGINS=monitordriver \
    SX_MONITOR_PASS="$pass" SX_MONITOR_MODEL="$model" SX_MONITOR_REPORT="$work/report.pdf" \
    SX_MONITOR_OPENED="$work/opened" SX_MONITOR_GRAPH="$work/graph.jpg" SX_MONITOR_ROWS="$work/rows.tsv" \
    SX_MONITOR_PAGE="$keep/smart_page.png" SX_MONITOR_WARNING=70 SX_MONITOR_SHUTDOWN=80 \
    SX_MONITOR_TARGET="$target_model" SX_MONITOR_SCAN="$scan_model" \
    SX_MONITOR_LOG="$work/$pass.log" SX_MONITOR_SHOT="$keep/failed_$pass.png" \
    timeout -k 5 "${SX_MONITOR_TIME_LIMIT:-300}" bash "$here/with_xvfb.sh" "-screen 0 1600x1000x24" "$folder/Spindlewarde" \
    > "$work/$pass.out" 2>&1
}
run() {
  local pass=$1 status=0
  start "$pass" || status=$?
  # An X server the program could not reach before it began (seen on a starved
  # machine) is no step of the road: the start is made once more.
  if [ "$status" != 0 ] && [ ! -s "$work/$pass.log" ] \
     && grep -F "could not connect to display" "$work/$pass.out" >/dev/null; then
    echo "note: the $pass start could not reach its X server; starting once more"
    status=0
    start "$pass" || status=$?
  fi
  cat "$work/$pass.log" 2>/dev/null || true
  if [ "$status" != 0 ]; then
    echo "FAIL: the $pass start ended with $status"
    tail -n 30 "$work/$pass.out" || true
    echo "smartctl was asked:"; sort "$work/smartctl.calls" 2>/dev/null | uniq -c || true
    exit 1
  fi
  python3 "$here/qt_faults.py" "$work/$pass.out" || { echo "FAIL: Qt printed the messages above"; exit 1; }
}
fail() { echo "FAIL: $1"; exit 1; }
setting() { sed -n "s/^$1=//p" "$store"; }

run first
grep -F 'result "Passed"' "$work/first.log" >/dev/null || fail "the SMART page did not say \"Passed\""
# The table against smartctl's own JSON of the same report.
"$real_smartctl" -a -j - < "$replay" > "$work/smart.json" || [ $(( $? & 7 )) = 0 ] || fail "smartctl -j failed"
python3 - "$work/smart.json" "$work/rows.tsv" <<'EOF' || fail "the SMART table differs from smartctl's"
import json, sys
table = json.load(open(sys.argv[1]))["ata_smart_attributes"]["table"]
want = [(str(r["id"]), r["name"], r["raw"]["string"].split()[0]) for r in table]
got = []
for line in open(sys.argv[2], encoding="utf-8"):
    cells = line.rstrip("\n").split("\t")
    got.append((cells[0], cells[1].replace(" ", "_"), cells[2].split()[0] if cells[2].split() else ""))
for row in got:
    print("  row", *row)
if got != want:
    print("expected", want)
    sys.exit(1)
EOF
pdfinfo "$work/report.pdf" > "$work/report.info"
grep -E '^Page size:.*\(A4\)' "$work/report.info" >/dev/null || fail "the report is no A4 PDF"
pdftotext -layout "$work/report.pdf" "$work/report.txt"
for word in "$model" ZR123456 Passed; do
  grep -F -- "$word" "$work/report.txt" >/dev/null || fail "the report does not say \"$word\""
done
[ "$(cat "$work/opened")" = "file://$work/report.pdf" ] || fail "the opener got \"$(cat "$work/opened")\""
python3 - "$work/graph.jpg" <<'EOF' || fail "the picture is no JPEG"
import sys
data = open(sys.argv[1], "rb").read()
sys.exit(0 if data[:3] == b"\xff\xd8\xff" and data[-2:] == b"\xff\xd9" else 1)
EOF
cp "$work/report.pdf" "$work/graph.jpg" "$keep/"
for pair in WarningValue=70 ShutDownValue=80 ShowWarning=true ShowTrayIcon=true TempValue=C; do
  [ "$(setting "${pair%%=*}")" = "${pair#*=}" ] || fail "the store has ${pair%%=*}=$(setting "${pair%%=*}"), not ${pair#*=}"
done
entry=$home/config/autostart/Healthwisp.desktop
[ -f "$entry" ] || fail "no autostart entry $entry"
desktop-file-validate "$entry" || fail "the autostart entry does not validate"
grep -Fx "Exec=\"$folder/Healthwisp\" Schedular" "$entry" >/dev/null || fail "the entry starts $(grep '^Exec=' "$entry")"
[ -n "$(standin_pids)" ] || fail "the notifier does not run"

run again
grep -F "settings shown: unit °C, alarm 1, warning 70, shutdown 80, tray 1" "$work/again.log" >/dev/null \
  || fail "the second start does not show the stored settings"
[ "$(setting ShowTrayIcon)" = false ] || fail "the tray box off left ShowTrayIcon=$(setting ShowTrayIcon)"
[ ! -e "$entry" ] || fail "the tray box off left the autostart entry"
# Terminate waits for the end; the process may still be a zombie of no parent.
for pid in $(standin_pids); do
  state=$(sed -n 's/^State:\s*\(.\).*/\1/p' "/proc/$pid/status" 2>/dev/null || true)
  [ -z "$state" ] || [ "$state" = Z ] || fail "the notifier still runs after the tray box went off"
done
if [ -n "$faulty" ]; then
  # ddrescue's list of what cannot be read, after the program has ended.
  ddrescue -d -b512 -f "$faulty" /dev/null "$work/ddrescue.map" > /dev/null 2>&1 || fail "ddrescue failed on $faulty"
  bad=$(ddrescuelog -l- -b512 "$work/ddrescue.map" | grep -c . || true)
  [ "$bad" -gt 0 ] || fail "ddrescue found no unreadable sector on the faulty disk"
  grep -F "scan: Scan Failed. $bad bad sectors found." "$work/again.log" >/dev/null \
    || fail "the scan did not end with \"Scan Failed.\" and ddrescue's $bad bad sectors"
fi
grep -F "clone: Disk Cloning complete." "$work/again.log" >/dev/null || fail "the clone did not end with \"Disk Cloning complete.\""
size=$(blockdev --getsize64 "$device")
cmp -n "$size" "$device" "$target" || fail "the destination is not the disk's copy"
[ "$(sha256sum < "$work/disk.img")" = "$source_sum" ] || fail "the source disk changed"
echo "PASS: report, picture, settings, notifier${faulty:+, scan} and clone along the monitor's road"
