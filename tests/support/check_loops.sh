#!/usr/bin/env bash
# The check after a test run: no loop device that a fixture script of this
# build tree attached (the records of tests/fixtures/loops.sh in DIR) is
# still attached to the file it was made for. Each record is judged by the
# device's backing file now, so a device number that another process took
# since counts as detached. The records are removed once judged.
# Usage: check_loops.sh DIR   (exit 1 and one line per device left attached)
set -u
dir=$1
[ -d "$dir" ] || exit 0
left=0
for record in "$dir"/*.list; do
  [ -e "$record" ] || continue
  while IFS=$'\t' read -r dev backing; do
    [ -n "$dev" ] || continue
    now=$(cat "/sys/block/${dev#/dev/}/loop/backing_file" 2> /dev/null || true)
    now=${now% (deleted)}
    if [ -n "$now" ] && [ "$now" = "$backing" ]; then
      echo "$dev is still attached to $backing (attached by fixture script process ${record##*/})"
      left=1
    fi
  done < "$record"
  rm -f "$record"
done
exit "$left"
