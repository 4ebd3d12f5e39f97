#!/bin/sh
# A stand-in for smartctl in the notifier's tests: it answers for the device
# node given last from the folder $SX_NOTIFIER_REPORTS, by the node's name:
# <name>.txt is printed (real smartctl outputs of tests/fixtures/smart),
# <name>.rc is the exit status (0 without it), and with <name>.hang it never
# ends; "any" stands for every node without a report of its own. Without
# either, smartctl's own answer for a missing device. With <name>.standby the
# disk sleeps: a run with "-n standby" prints that file (smartctl's answer
# for a sleeping disk) and ends with status 2; a run without wakes the disk
# (the file goes) and answers as above. Every run's arguments are added to
# calls.log in the folder, one run a line.
case "${1:-}" in -h|--help) sed -n '2,/^[^#]/{/^#/{s/^# \{0,1\}//;p}}' "$0"; exit 0 ;; esac
for last in "$@"; do :; done
name=${last##*/}
dir=${SX_NOTIFIER_REPORTS:?}
printf '%s\n' "$*" >> "$dir/calls.log"
[ -e "$dir/$name.hang" ] && exec sleep 3600
if [ -f "$dir/$name.standby" ]; then
  case " $* " in
    *" -n standby "*) cat "$dir/$name.standby"; exit 2 ;;
  esac
  rm -f "$dir/$name.standby"
fi
# Every other disk of a real machine answers with "any".
[ -f "$dir/$name.txt" ] || [ ! -f "$dir/any.txt" ] || name=any
if [ ! -f "$dir/$name.txt" ]; then
  printf 'smartctl 7.3 2022-02-28 r5338 [x86_64-linux] (local build)\n\n'
  printf 'Smartctl open device: %s failed: No such device\n' "$last"
  exit 2
fi
cat "$dir/$name.txt"
rc=0
[ -f "$dir/$name.rc" ] && rc=$(cat "$dir/$name.rc")
exit "$rc"
