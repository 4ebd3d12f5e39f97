#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks the tree: the programs
# (and salvorix-cli) in bin/ and nothing else there, with their manual pages, their data under share/salvorix/, menu
# entries, theme icons (sizes checked), AppStream data with its
# screenshots, the polkit actions and the HTML manual with the sections the
# Help buttons open; no file setuid or setgid. Starts the installed Mendolith
# offscreen until it has opened its catalogue from share/salvorix/, and runs
# the validators on what was installed (a validator that is missing is
# named and the test reports itself skipped once the rest has passed).
# With --deb the tree is the Debian package's instead: `cpack -G DEB` into
# a temporary folder, unpacked by `dpkg-deb -x`, its control fields checked
# (library dependencies computed, the outside programs recommended) and the
# package checked by lintian (no error); each program is started from the
# unpacked tree under Xvfb until its first window is painted, then closed
# (tests/install/start_installed.py).
# Usage: check_install.sh BUILD_DIR [--deb]
set -uo pipefail
case "${1:-}" in -h|--help) sed -n '2,/^[^#]/{/^#/{s/^# \{0,1\}//;p}}' "$0"; exit 0 ;; esac
build=${1:?usage: check_install.sh BUILD_DIR [--deb]}
mode=${2:-}
work=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then
    for child in $(cat "/proc/$pid/task/$pid/children" 2>/dev/null); do kill -9 "$child" 2>/dev/null; done
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
faults=0
missing=()
fault() { echo "FAULT: $*"; faults=$((faults + 1)); }

# root: where the tree is unpacked; the programs name their paths without it.
if [ "$mode" = --deb ]; then
  root=$work/root
  prefix=$root/usr
  named_bin=/usr/bin
  if ! cpack -G DEB -B "$work/package" --config "$build/CPackConfig.cmake" >"$work/install.log" 2>&1; then
    cat "$work/install.log"
    echo "FAULT: cpack -G DEB failed"
    exit 1
  fi
  deb=$(ls "$work"/package/*.deb)
  dpkg-deb -x "$deb" "$root" || { echo "FAULT: dpkg-deb -x $deb failed"; exit 1; }
  depends=$(dpkg-deb -f "$deb" Depends)
  recommends=$(dpkg-deb -f "$deb" Recommends)
  for lib in libqt5core5a libqt5widgets5 libc6; do
    grep -q "\b$lib\b" <<<"$depends" || fault "the package does not depend on $lib: $depends"
  done
  for tool in smartmontools ffmpeg parted dosfstools mtools libreoffice-core; do
    grep -q "\b$tool\b" <<<"$recommends" || fault "the package does not recommend $tool: $recommends"
  done
else
  root=
  prefix=$work/usr
  named_bin=$prefix/bin
  if ! cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
    cat "$work/install.log"
    echo "FAULT: cmake --install failed"
    exit 1
  fi
fi

programs=(Salvorix Lumarine Mendolith Kinoveld Spindlewarde Healthwisp Bootwright)
# The command-line program: no menu entry (every program has a manual page).
terminal_programs=(salvorix-cli)
data=$prefix/share/salvorix
for p in "${programs[@]}" "${terminal_programs[@]}"; do
  [ -x "$prefix/bin/$p" ] || fault "bin/$p is not an installed program"
done
for p in "${programs[@]}" "${terminal_programs[@]}"; do
  gzip -t "$prefix/share/man/man1/$p.1.gz" 2>/dev/null || fault "share/man/man1/$p.1.gz is missing or not gzip"
done
extra=$(find "$prefix/bin" -mindepth 1 $(printf -- '-not -name %s ' "${programs[@]}" "${terminal_programs[@]}"))
[ -z "$extra" ] || fault "bin/ holds more than the programs: $extra"
for f in HeaderFile64.cfg HeaderStartHTM HeaderEndHTM HashHeaderStartHTM HashHeaderEndHTM \
         Eula_EN.pdf PE_Eula_EN.dat PE_HelpPro_EN.pdf; do
  [ -s "$data/$f" ] || fault "share/salvorix/$f is missing or empty"
done
for folder in Translation PhotoTranslation VideoTranslation XVJTranslation TranslationQJ BootableTranslation; do
  for code in EN DE HI; do
    [ -f "$data/$folder/$code/LANG_$code.qm" ] || fault "share/salvorix/$folder/$code/LANG_$code.qm is missing"
  done
done
[ -d "$data/Resources/media" ] || fault "share/salvorix/Resources/media is missing"
setid=$(find "$prefix" -perm /6000)
[ -z "$setid" ] || fault "setuid or setgid files: $setid"

desktops=()
metainfos=()
for p in "${programs[@]}"; do
  id=example.salvorix.$p
  desktop=$prefix/share/applications/$id.desktop
  metainfo=$prefix/share/metainfo/$id.metainfo.xml
  desktops+=("$desktop")
  metainfos+=("$metainfo")
  [ -f "$desktop" ] || fault "no menu entry $id.desktop"
  [ -f "$metainfo" ] || fault "no AppStream data $id.metainfo.xml"
  grep -qx "Exec=$p" "$desktop" 2>/dev/null || fault "$id.desktop does not start $p"
  grep -qx "Icon=$id" "$desktop" 2>/dev/null || fault "$id.desktop does not name its icon"
  svg=$prefix/share/icons/hicolor/scalable/apps/$id.svg
  [ -s "$svg" ] || fault "no scalable icon for $p"
  for size in 48 128 256; do
    png=$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png
    # The PNG signature, then the header's width and height (big-endian).
    head=$(od -An -tx1 -N24 "$png" 2>/dev/null | tr -d ' \n')
    want=$(printf '89504e470d0a1a0a0000000d49484452%08x%08x' "$size" "$size")
    [ "$head" = "$want" ] || fault "$png is not a ${size}x${size} PNG"
  done
done

# The HTML manual: a page per program, each with the sections the Help
# buttons open (page: anchors, each anchor also a literal of the help code
# under the program's folders), the pictures its pages show, and the
# screenshots the AppStream data names.
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
manual=$prefix/share/doc/salvorix/manual
declare -A help_anchors=(
  [salvorix]="user-interface scan-running scan-results forensic-scan-running forensic-scan-results previewable-files"
  [lumarine]="user-interface scan-running scan-results previewable-files"
  [mendolith]="about-mendolith adding-files-for-repair repairing-corrupt-files previewing-and-saving-files performing-advanced-repair"
  [kinoveld]="about-kinoveld adding-files-for-repair repairing-corrupt-files previewing-and-saving-files performing-advanced-repair"
  [spindlewarde]="getting-familiar-with-user-interface about-spindlewarde about-smart-status about-disk-partition performing-scan-disk performing-clone-disk getting-familiar-with-settings"
  [healthwisp]=""
  [bootwright]=""
)
[ -s "$manual/index.html" ] || fault "share/doc/salvorix/manual/index.html is missing"
[ -s "$prefix/share/doc/salvorix/copyright" ] || fault "share/doc/salvorix/copyright is missing"
zcat "$prefix/share/doc/salvorix/changelog.gz" 2>/dev/null | head -1 | grep -q '^salvorix (' \
  || fault "share/doc/salvorix/changelog.gz is not the package's change log"
for page in "${!help_anchors[@]}"; do
  html=$manual/$page.html
  if [ ! -s "$html" ]; then
    fault "the manual has no page $page.html"
    continue
  fi
  grep -q "href=\"$page.html\"" "$manual/index.html" || fault "the manual's contents do not lead to $page.html"
  for anchor in ${help_anchors[$page]}; do
    grep -q "<section id=\"$anchor\">" "$html" || fault "$page.html has no section $anchor"
    grep -rqF "\"$anchor\"" "$source_dir/ui" "$source_dir/photo_repair" "$source_dir/video_repair" \
      "$source_dir/drive_monitor" --include=*.cpp --include=*.h || fault "no help code opens $page.html#$anchor"
  done
  for picture in $(grep -o '<img src="[^"]*"' "$html" | sed 's/<img src="//; s/"$//'); do
    [ -s "$manual/$picture" ] || fault "$page.html shows $picture, which is not installed"
  done
done
for metainfo in "$prefix"/share/metainfo/*.metainfo.xml; do
  # <image type="source" width="W" height="H">.../manual/pictures/NAME.png</image>
  while read -r width height name; do
    png=$manual/pictures/$name
    head=$(od -An -tx1 -j16 -N8 "$png" 2>/dev/null | tr -d ' \n')
    [ "$head" = "$(printf '%08x%08x' "$width" "$height")" ] \
      || fault "$(basename "$metainfo") names the ${width}x$height screenshot $name, not installed at that size"
  done < <(sed -n 's#.*<image type="source" width="\([0-9]*\)" height="\([0-9]*\)">[^<]*/manual/pictures/\([^<]*\)</image>.*#\1 \2 \3#p' "$metainfo")
done
shots=$(grep -l '<screenshot ' "$prefix"/share/metainfo/*.metainfo.xml 2>/dev/null | wc -l)
[ "$shots" -ge 6 ] || fault "only $shots AppStream files name a screenshot"

policy=$prefix/share/polkit-1/actions/example.salvorix.policy
if [ ! -f "$policy" ]; then
  fault "no polkit actions"
else
  grep -q '@' <(grep -o '@[A-Z_]*@' "$policy") && fault "the polkit actions hold an unfilled @NAME@"
  # Every action starts one installed program, asks for the administrator
  # and keeps the answer a while, and names no program outside bin/.
  paths=$(grep -o 'org.freedesktop.policykit.exec.path">[^<]*' "$policy" | sed 's/.*">//')
  [ -n "$paths" ] || fault "the polkit actions name no program"
  for path in $paths; do
    case $path in "$named_bin"/*) ;; *) fault "a polkit action starts $path, not an installed program" ;; esac
    [ -x "$root$path" ] || fault "a polkit action names $path, which is not installed"
  done
  actions=$(grep -c '<action ' "$policy")
  kept=$(grep -c '<allow_active>auth_admin_keep</allow_active>' "$policy")
  [ "$actions" = "$kept" ] || fault "$kept of $actions polkit actions keep the administrator's answer"
  grep -Eq '<allow_(any|inactive|active)>yes<' "$policy" && fault "a polkit action needs no password"
fi

# The installed program finds its data from its own folder: its catalogue
# is opened from share/salvorix/, nothing from the build folder.
if command -v strace >/dev/null; then
  home=$work/home
  mkdir -p "$home" "$work/runtime"
  chmod 700 "$work/runtime"
  env -i PATH=/usr/bin:/bin HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$work/runtime" \
      QT_QPA_PLATFORM=offscreen \
      strace -f -e trace=openat -o "$work/trace" "$prefix/bin/Mendolith" </dev/null >"$work/out" 2>&1 &
  pid=$!
  catalogue="$data/PhotoTranslation/EN/LANG_EN.qm"
  # Bounded wait for the start-up to reach the window (or the program to end).
  for _ in $(seq 400); do
    grep -q 'Application started successfully' "$work/out" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  # strace holds off fatal signals while it writes to a file: the program
  # it started (its one child) is ended instead, and strace ends with it.
  for child in $(cat "/proc/$pid/task/$pid/children" 2>/dev/null); do
    kill "$child" 2>/dev/null
  done
  wait "$pid" 2>/dev/null
  pid=
  if ! grep -q 'Application started successfully' "$work/out"; then
    cat "$work/out"
    fault "the installed Mendolith did not start"
  fi
  grep -F "\"$catalogue\"" "$work/trace" | grep -vq ENOENT \
    || fault "the installed Mendolith did not open $catalogue"
  grep -F "\"$(cd "$build" && pwd)/" "$work/trace" | grep -v ENOENT | head -3 | grep -q . \
    && fault "the installed Mendolith opened files in the build folder"
else
  missing+=("strace (the start of an installed program)")
fi

# From the package's tree: every program started under Xvfb, its first
# window painted and closed (start_installed.py).
if [ "$mode" = --deb ]; then
  needs=()
  for t in Xvfb import trayer /usr/bin/python3; do command -v "$t" >/dev/null || needs+=("$t"); done
  /usr/bin/python3 -c 'import Xlib' 2>/dev/null || needs+=("python3-xlib")
  if [ "${#needs[@]}" -eq 0 ]; then
    env -u LD_LIBRARY_PATH -u QT_QPA_PLATFORM bash "$source_dir/tests/e2e/with_xvfb.sh" "-screen 0 1600x1000x24 -dpi 96" \
        /usr/bin/python3 "$source_dir/tests/install/start_installed.py" "$prefix/bin" "$build/screenshots/deb" </dev/null \
      || fault "the programs from the package did not all start, show their window and end"
  else
    missing+=("${needs[*]} (the programs' start from the package)")
  fi
fi

if command -v desktop-file-validate >/dev/null; then
  for f in "${desktops[@]}"; do
    out=$(desktop-file-validate "$f" 2>&1) || fault "desktop-file-validate $f: $out"
    # Hints are advice; warnings and errors are not.
    grep -Ev ': hint: ' <<<"$out" | grep -q . && fault "desktop-file-validate $f: $out"
  done
else
  missing+=("desktop-file-validate (desktop-file-utils)")
fi
if command -v appstreamcli >/dev/null; then
  for f in "${metainfos[@]}"; do
    out=$(appstreamcli validate --no-net "$f" 2>&1) || fault "appstreamcli validate $f: $out"
  done
else
  missing+=("appstreamcli (appstream)")
fi
if command -v xmllint >/dev/null; then
  # Against polkit's own DTD where polkit is installed.
  dtd=/usr/share/polkit-1/policyconfig-1.dtd
  valid=()
  [ -f "$dtd" ] && valid=(--dtdvalid "$dtd")
  [ -f "$policy" ] && { out=$(xmllint --noout "${valid[@]}" "$policy" 2>&1) || fault "xmllint $policy: $out"; }
else
  missing+=("xmllint (libxml2-utils)")
fi

if [ "$mode" = --deb ]; then
  if command -v lintian >/dev/null; then
    # Errors fail; warnings are printed for the reader.
    out=$(lintian --fail-on error --tag-display-limit 0 "$deb" 2>&1) || fault "lintian $deb: $out"
    grep '^W: ' <<<"$out"
  else
    missing+=("lintian")
  fi
fi

if [ "$faults" -gt 0 ]; then
  echo "$faults fault(s)"
  exit 1
fi
if [ "${#missing[@]}" -gt 0 ]; then
  printf 'skipped, missing: %s\n' "${missing[@]}"
  exit 77
fi
echo "installed tree, start from it and validators: all passed"
