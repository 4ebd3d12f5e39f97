#!/usr/bin/env bash
# Runs a command on a fresh Xvfb server of its own and ends the server
# with it.
#
# Usage: with_xvfb.sh "XVFB OPTIONS" COMMAND...     (exit status: COMMAND's)
#
# Xvfb picks a free display itself and names it only once it takes clients
# (-displayfd): servers that other test runs on the machine start at the
# same moment never race for one display number, and the command starts as
# soon as its server is ready, however busy the machine. A server that
# cannot start ends the wait at once.
set -euo pipefail
case "${1:-}" in -h|--help) sed -n '2,/^[^#]/{/^#/{s/^# \{0,1\}//;p}}' "$0"; exit 0 ;; esac
options=$1
shift

work=$(mktemp -d /tmp/sx-xvfb.XXXXXX)
server=
child=
finish() {
  [ -z "$child" ] || kill "$child" 2>/dev/null || true
  [ -z "$server" ] || kill "$server" 2>/dev/null || true
  [ -z "$server" ] || wait "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT
trap 'exit 143' TERM INT

mkfifo "$work/display"
# shellcheck disable=SC2086 # the options are Xvfb's words
Xvfb -displayfd 3 -nolisten tcp $options 3> "$work/display" 2> "$work/xvfb.log" &
server=$!
display=
read -r display < "$work/display" || true
if [ -z "$display" ]; then
  echo "FAIL: Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$display"
unset XAUTHORITY
# In the background, so that a TERM from a time limit ends the command and
# the server at once.
"$@" &
child=$!
status=0
wait "$child" || status=$?
child=
exit "$status"
