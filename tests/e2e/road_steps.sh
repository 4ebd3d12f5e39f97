# The steps the roads of the real program share; sourced by a road script
# after it has set `here` to its own folder.
#
# Usage: . road_steps.sh   (run alone it only prints this)
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  sed -n '1,/^[^#]/{/^#/{s/^# \{0,1\}//;p}}' "$0"
  case "${1:-}" in -h|--help) exit 0 ;; *) echo "road_steps.sh: to be sourced by a road script" >&2; exit 2 ;; esac
fi

# road_run RUN LIMIT PROGRAM PLUGINS [NAME=VALUE ...]: the program once on
# an X server of its own, with fresh settings below RUN/home, the roaddriver
# plugin acting with the SX_ROAD_* settings given; its output in
# RUN/program.log, its road's log printed. At most LIMIT seconds. Returns
# the program's exit status. The video sink named is Qt's first choice on
# X11, so that Qt does not try every sink GStreamer has (main_road.sh).
road_run() {
  local run=$1 limit=$2 program=$3 plugins=$4 status=0
  shift 4
  env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u QT_QPA_PLATFORMTHEME -u QT_STYLE_OVERRIDE \
    HOME="$run/home" XDG_CONFIG_HOME="$run/home/config" XDG_CACHE_HOME="$run/home/cache" \
    XDG_DATA_HOME="$run/home/data" XDG_RUNTIME_DIR="$run/home/run" LANG=C.UTF-8 LC_ALL=C.UTF-8 \
    QT_QPA_PLATFORM=xcb QT_PLUGIN_PATH="$plugins" QT_QPA_GENERIC_PLUGINS=roaddriver \
    QT_GSTREAMER_PLAYBIN_AUDIOSINK=fakesink \
    QT_GSTREAMER_WINDOW_VIDEOSINK=xvimagesink QT_GSTREAMER_WIDGET_VIDEOSINK=xvimagesink \
    SX_ROAD_LOG="$run/road.log" SX_ROAD_SHOT="$run/screen.png" "$@" \
    timeout -k 5 "$limit" bash "$here/with_xvfb.sh" "-screen 0 1600x1000x24" "$program" > "$run/program.log" 2>&1 || status=$?
  cat "$run/road.log" 2>/dev/null || true
  return "$status"
}

# road_check_ended NAME RUN STATUS: a program that ended with a status
# other than 0 fails the road, with the end of its output and the screen
# kept as SX_ROAD_KEEP (or /tmp)/NAME_road.png.
road_check_ended() {
  local name=$1 run=$2 status=$3
  [ "$status" = 0 ] && return 0
  echo "FAIL: $name: the program ended with $status"
  grep -v "SetInputFocus" "$run/program.log" | tail -n 30 || true
  [ -f "$run/screen.png" ] && cp "$run/screen.png" "${SX_ROAD_KEEP:-/tmp}/${name}_road.png" \
    && echo "screen kept at ${SX_ROAD_KEEP:-/tmp}/${name}_road.png"
  exit 1
}

# road_check_saved NAME RUN: the road's log says the data was saved and the
# program printed no Qt message of tests/support/qt_fault_messages.txt.
road_check_saved() {
  local name=$1 run=$2
  grep -q "Data saved successfully" "$run/road.log" || { echo "FAIL: $name: no \"Data saved successfully\""; exit 1; }
  python3 "$here/qt_faults.py" "$run/program.log" || { echo "FAIL: $name: Qt printed the messages above"; exit 1; }
}
