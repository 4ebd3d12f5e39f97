#!/usr/bin/env bash
# Checks with_xvfb.sh itself: a server that names a display but takes no
# client is replaced and, after three, the command never starts; the
# command's exit status passes through; a server that ends under the
# command is named in the output with the command's own status kept.
#
# Usage: with_xvfb_check.sh
set -euo pipefail
case "${1:-}" in -h|--help) sed -n '2,/^[^#]/{/^#/{s/^# \{0,1\}//;p}}' "$0"; exit 0 ;; esac
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/sx-xvfb-check.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A stand-in Xvfb that names a display nobody listens on.
mkdir "$work/bin"
cat > "$work/bin/Xvfb" <<'STANDIN'
#!/bin/bash
echo "$$" >> "${SX_STANDIN_STARTS:?}"
echo 65000 >&3
exec 3>&-
exec sleep 60
STANDIN
chmod +x "$work/bin/Xvfb"
status=0
SX_STANDIN_STARTS="$work/starts" PATH="$work/bin:$PATH" \
  bash "$here/with_xvfb.sh" "-screen 0 640x480x24" touch "$work/ran" 2> "$work/standin.err" || status=$?
[ "$status" -eq 1 ] || fail "a server that takes no client: status $status, not 1"
[ ! -e "$work/ran" ] || fail "the command ran without a server"
[ "$(wc -l < "$work/starts")" -eq 3 ] || fail "$(wc -l < "$work/starts") stand-in servers started, not 3"
grep -q "no X server took a client after 3 attempts" "$work/standin.err" || { cat "$work/standin.err"; fail "no sentence for the lost servers"; }
while read -r pid; do
  ! kill -0 "$pid" 2>/dev/null || fail "stand-in server $pid was left running"
done < "$work/starts"

# The real server: the command reaches it and its status passes through.
status=0
bash "$here/with_xvfb.sh" "-screen 0 640x480x24" bash -c 'xdpyinfo > /dev/null && exit 7' || status=$?
[ "$status" -eq 7 ] || fail "the command's status 7 came back as $status"

# The server ends under the command: said, and the command's status kept.
status=0
bash "$here/with_xvfb.sh" "-screen 0 640x480x24" \
  bash -c 'x=$(pgrep -x Xvfb -P "$PPID"); kill "$x"
           while [ -n "$(ps -o stat= -p "$x" | grep -v Z)" ]; do sleep 0.05; done; exit 5' \
  2> "$work/ended.err" || status=$?
[ "$status" -eq 5 ] || fail "the command's status 5 came back as $status"
grep -q "ended (status .*) while the command ran" "$work/ended.err" || { cat "$work/ended.err"; fail "the lost server was not named"; }
echo "with_xvfb.sh: replaced servers, status and lost server checked"
