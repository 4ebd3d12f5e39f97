#!/usr/bin/env bash
# Every script of scripts/, tests/fixtures/ and tests/e2e/ (shell and
# Python; the sourced or imported helpers lib.sh, args.sh, loops.sh, volumes.sh,
# fixture_args.py and md_superblock.py aside)
# answers --help and -h with its usage on standard output and exit 0, in
# an empty folder of its own, writing nothing there, in its home or in the
# tree. Each fixture script also refuses an output folder whose name starts
# with "-" (given where its folder goes, or as its first argument): a
# non-zero exit with a sentence on standard error, nothing written.
#
# Usage: tst_scripts_help.sh [SOURCE_DIR]   (the tree above tests/docs by default)
set -uo pipefail
case "${1:-}" in -h|--help) sed -n '2,/^[^#]/{/^#/{s/^# \{0,1\}//;p}}' "$0"; exit 0 ;; esac
root=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# The tree's own state: a script that writes into it shows here.
tree_state() {
  find "$root" -path "$root/.git" -prune -o -path "$root/build*" -prune -o -name __pycache__ -prune -o -newer "$work/stamp" -print
}
touch "$work/stamp"
sleep 1

# By name, else by the first line (scripts/ holds Python without .py).
interpreter() {
  case $1 in
    *.py) echo python3 ;;
    *) case $(head -n 1 "$1") in *python*) echo python3 ;; *) echo bash ;; esac ;;
  esac
}

# run NAME ARG...: the script in a fresh empty folder with a fresh home;
# sets rc, out, err and written (what appeared there).
run() {
  local script=$1
  shift
  rm -rf "$work/cwd" "$work/home"
  mkdir "$work/cwd" "$work/home"
  (cd "$work/cwd" && HOME=$work/home PYTHONDONTWRITEBYTECODE=1 timeout 30 "$(interpreter "$script")" "$script" "$@" \
     > "$work/out" 2> "$work/err" < /dev/null)
  rc=$?
  out=$(head -c 200 "$work/out" | tr -d '\0')
  err=$(cat "$work/err")
  written=$(cd "$work" && find cwd home -mindepth 1 | head -5 | tr '\n' ' ')
}

scripts=()
for f in "$root"/scripts/* "$root"/tests/fixtures/*.sh "$root"/tests/fixtures/*.py \
         "$root"/tests/e2e/*.sh "$root"/tests/e2e/*.py; do
  case ${f##*/} in lib.sh|args.sh|loops.sh|volumes.sh|fixture_args.py|md_superblock.py) continue ;; esac
  [ -f "$f" ] && scripts+=("$f")
done
[ ${#scripts[@]} -gt 100 ] || fail "only ${#scripts[@]} scripts found under $root"

for f in "${scripts[@]}"; do
  name=${f#$root/}
  for option in --help -h; do
    run "$f" "$option"
    [ "$rc" = 0 ] || fail "$name $option: exit $rc: $(printf '%s' "$err" | head -3)"
    [ -n "$out" ] || fail "$name $option: no usage printed"
    [ -z "$written" ] || fail "$name $option wrote $written"
  done
  case $name in
    tests/fixtures/*)
      # The folder's place: MODE DIR scripts take it second.
      args=(-folder)
      grep -q 'fixture_folder=2' "$f" && args=(mode -folder)
      run "$f" "${args[@]}"
      [ "$rc" != 0 ] || fail "$name ${args[*]}: exit 0 for a folder named like an option"
      [ -n "$err" ] || fail "$name ${args[*]}: no sentence on standard error"
      [ -z "$written" ] || fail "$name ${args[*]} wrote $written"
      ;;
  esac
done

changed=$(tree_state | head -5)
[ -z "$changed" ] || fail "the tree changed: $changed"
[ "$failed" = 0 ] && echo "${#scripts[@]} scripts answer --help and -h and write nothing"
exit "$failed"
