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
# cannot start at all ends the wait at once.
#
# The server never resets (-noreset). By default an X server resets when
# its last client leaves, and a client that connects during the reset is
# refused: a program that opens a connection of its own to read the
# screen's settings and closes it before Qt connects (as ours do), or our
# own check below, would otherwise leave the next connection to chance on
# a busy machine.
#
# Before the command starts, one client of our own (xdpyinfo) must reach
# the server; a server that names a display but takes no client is ended
# with its log printed and another one started, up to three in all. When
# the command fails and its server has ended meanwhile, that is said with
# the server's log, so that a lost server is never taken for the command's
# own fault.
set -euo pipefail
case "${1:-}" in -h|--help) sed -n '2,/^[^#]/{/^#/{s/^# \{0,1\}//;p}}' "$0"; exit 0 ;; esac
options=$1
shift

work=$(mktemp -d /tmp/sx-xvfb.XXXXXX)
server=
child=
stop_server() {
  [ -z "$server" ] || kill "$server" 2>/dev/null || true
  [ -z "$server" ] || wait "$server" 2>/dev/null || true
  server=
}
finish() {
  [ -z "$child" ] || kill "$child" 2>/dev/null || true
  stop_server
  rm -rf "$work"
}
trap finish EXIT
# True while the server runs (an ended one waits as a zombie until reaped).
server_runs() {
  local state
  state=$(ps -o stat= -p "$server" 2>/dev/null) || return 1
  [ -n "$state" ] && [ "${state#Z}" = "$state" ]
}
trap 'exit 143' TERM INT

# Starts a server; on success DISPLAY names it and it has taken a client.
# Returns 2 when the server could not start at all (its options or this
# machine), 1 when it started but took no client.
start_server() {
  local attempt=$1 display=
  rm -f "$work/display"
  mkfifo "$work/display"
  # shellcheck disable=SC2086 # the options are Xvfb's words
  Xvfb -displayfd 3 -nolisten tcp -noreset $options 3> "$work/display" 2> "$work/xvfb.log" &
  server=$!
  read -r display < "$work/display" || true
  if [ -z "$display" ]; then
    echo "FAIL: Xvfb did not start (attempt $attempt):" >&2
    cat "$work/xvfb.log" >&2
    stop_server
    return 2
  fi
  export DISPLAY=":$display"
  if ! timeout -k 2 20 xdpyinfo > /dev/null 2> "$work/client.log" < /dev/null; then
    echo "Xvfb named display $DISPLAY but took no client (attempt $attempt):" >&2
    cat "$work/client.log" "$work/xvfb.log" >&2
    server_runs || echo "(the server had ended)" >&2
    stop_server
    return 1
  fi
}

unset XAUTHORITY
attempt=1
while :; do
  started=0
  start_server "$attempt" || started=$?
  [ "$started" -ne 0 ] || break
  [ "$started" -ne 2 ] || exit 1
  if [ "$attempt" -ge 3 ]; then
    echo "FAIL: no X server took a client after $attempt attempts" >&2
    exit 1
  fi
  attempt=$((attempt + 1))
done
# In the background, so that a TERM from a time limit ends the command and
# the server at once.
"$@" &
child=$!
status=0
wait "$child" || status=$?
child=
# A server that is ending as the command fails is given five seconds.
ending() {
  local tries=50
  while server_runs; do
    [ "$tries" -gt 0 ] || return 1
    tries=$((tries - 1))
    sleep 0.1
  done
}
if [ "$status" -ne 0 ] && ending; then
  server_status=0
  wait "$server" 2>/dev/null || server_status=$?
  server=
  echo "FAIL: the X server on $DISPLAY ended (status $server_status) while the command ran; its log:" >&2
  cat "$work/xvfb.log" >&2
fi
exit "$status"
