#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks the tree: the eight
# programs (and salvorix-cli) in bin/ and nothing else there, with their
# manual pages, their data under share/salvorix/, menu entries (every Exec,
# also of the "Start as Administrator" actions, naming an installed
# program), theme icons (sizes checked), AppStream data with its
# screenshots and the suite's version, the polkit actions (each exec.path
# an installed program) and the HTML manual with the sections the Help
# buttons open; no file setuid or setgid. Every program answers --version
# with the suite's version and --help with its AppStream summary, without a
# display. The installed salvorix-cli scans and recovers a FAT32 and an ext4
# volume (mkfs.vfat with mcopy, mke2fs -d; seeded files): every file saved
# equal to its original. Starts the installed Mendolith offscreen until it
# has opened its catalogue from share/salvorix/, and runs the validators on
# what was installed (a validator that is missing is named and the test
# reports itself skipped once the rest has passed). From the installed tree
# it then takes the road of a user who may not read the disks
# (tests/install/refused_disks_road.sh, as root).
# With --deb the tree is the Debian package's instead: `cpack -G DEB` into
# a temporary folder, unpacked by `dpkg-deb -x`, its control fields checked
# (its version the suite's, library dependencies computed, the outside
# programs recommended) and the package checked by lintian (no error, no
# warning, no spelling mistake); each program is started from the unpacked
# tree under Xvfb until its first window is painted, then closed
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

source_dir=$(cd "$(dirname "$0")/../.." && pwd)
# The suite's one version, from the top CMakeLists.txt.
version=$(sed -n 's/^project(Salvorix VERSION \([0-9.]*\) .*/\1/p' "$source_dir/CMakeLists.txt")
[ -n "$version" ] || { echo "FAULT: no version in $source_dir/CMakeLists.txt"; exit 1; }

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
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fault "the package's version is $(dpkg-deb -f "$deb" Version), not $version"
  depends=$(dpkg-deb -f "$deb" Depends)
  recommends=$(dpkg-deb -f "$deb" Recommends)
  for lib in libqt5core5a libqt5widgets5 libc6; do
    grep -q "\b$lib\b" <<<"$depends" || fault "the package does not depend on $lib: $depends"
  done
  for tool in smartmontools ffmpeg mplayer parted dosfstools mtools pkexec libreoffice-core; do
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

programs=(Salvorix Lumarine SalvorixForensic Mendolith Kinoveld Spindlewarde Healthwisp Bootwright)
# Those that pkexec starts as root: a polkit action and a menu action each.
administrator_programs=(Salvorix Lumarine SalvorixForensic Spindlewarde Bootwright)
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
  grep -q "<release version=\"$version\"" "$metainfo" 2>/dev/null || fault "$id.metainfo.xml does not name the release $version"
  # Every Exec names an installed program: a bare name one of bin/, an
  # absolute path one of the tree, pkexec the program after it.
  while read -r command first _; do
    [ "$command" = pkexec ] && command=$first
    case $command in
      /*) [ -x "$root$command" ] && [ "${command%/*}" = "$named_bin" ] || fault "$id.desktop starts $command, not an installed program" ;;
      *) [ -x "$prefix/bin/$command" ] || fault "$id.desktop starts $command, which is not installed" ;;
    esac
  done < <(sed -n 's/^Exec=//p' "$desktop" 2>/dev/null)
  case " ${administrator_programs[*]} " in
    *" $p "*) grep -qx "Exec=pkexec $named_bin/$p" "$desktop" 2>/dev/null \
                || fault "$id.desktop offers no start of $named_bin/$p as administrator" ;;
    *) grep -q '^Exec=pkexec' "$desktop" 2>/dev/null && fault "$id.desktop starts $p as administrator" ;;
  esac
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
  for p in "${administrator_programs[@]}"; do
    grep -qx "$named_bin/$p" <<<"$paths" || fault "no polkit action starts $named_bin/$p"
  done
  actions=$(grep -c '<action ' "$policy")
  kept=$(grep -c '<allow_active>auth_admin_keep</allow_active>' "$policy")
  [ "$actions" = "$kept" ] || fault "$kept of $actions polkit actions keep the administrator's answer"
  grep -Eq '<allow_(any|inactive|active)>yes<' "$policy" && fault "a polkit action needs no password"
fi

# Every program answers --version and --help on a terminal without a
# display, from the tree and with nothing of the build folder.
for p in "${programs[@]}" salvorix-cli; do
  out=$(env -i PATH=/usr/bin:/bin HOME="$work" timeout 30 "$prefix/bin/$p" --version 2>&1) \
    || fault "$p --version ended with $?: $out"
  [ "$out" = "$p $version" ] || fault "$p --version prints \"$out\", not \"$p $version\""
  help=$(env -i PATH=/usr/bin:/bin HOME="$work" timeout 30 "$prefix/bin/$p" --help 2>&1) \
    || fault "$p --help ended with $?: $help"
  if [ "$p" = salvorix-cli ]; then
    grep -q '^usage: salvorix-cli list' <<<"$help" || fault "salvorix-cli --help prints no usage: $help"
  else
    summary=$(sed -n 's/.*<summary>\(.*\)<\/summary>.*/\1/p' "$prefix/share/metainfo/example.salvorix.$p.metainfo.xml" 2>/dev/null)
    grep -qxF "$summary." <<<"$help" || fault "$p --help does not give its summary \"$summary\": $help"
    case " ${administrator_programs[*]} " in
      *" $p "*) grep -qF "pkexec $prefix/bin/$p" <<<"$help" || fault "$p --help does not name its start as administrator: $help" ;;
    esac
  fi
done

# The installed salvorix-cli on a FAT32 and an ext4 volume: the scan lists
# the files, the recovery saves each equal to its original (from its data
# folder share/salvorix, nothing of the build folder).
if command -v mkfs.vfat >/dev/null && command -v mcopy >/dev/null && command -v mke2fs >/dev/null; then
  mkdir -p "$work/volumes/files/folder"
  python3 - "$work/volumes/files" <<'EOF'
import random, sys
r = random.Random(303)
for name, size in [("photo.jpg", 70000), ("folder/notes.txt", 1234), ("folder/data.bin", 300000)]:
    with open(sys.argv[1] + "/" + name, "wb") as f:
        f.write(bytes(r.getrandbits(8) for _ in range(size)))
EOF
  truncate -s 34M "$work/volumes/fat32.img"
  mkfs.vfat -F 32 -n SXINSTALLED -i 30303003 "$work/volumes/fat32.img" >/dev/null
  mcopy -s -i "$work/volumes/fat32.img" "$work/volumes/files/"* ::/
  E2FSPROGS_FAKE_TIME=1700000000 mke2fs -q -t ext4 -L sxinstalled -U 30303003-0303-4303-8303-030303030303 \
    -E hash_seed=30303003-0303-4303-8303-030303030304,root_owner=0:0 -d "$work/volumes/files" \
    "$work/volumes/ext4.img" 8M
  for fs in fat32 ext4; do
    image=$work/volumes/$fs.img
    listed=$(env -i PATH=/usr/bin:/bin HOME="$work" timeout 60 "$prefix/bin/salvorix-cli" scan "$image" 2>&1) \
      || fault "the installed salvorix-cli scan of the $fs volume ended with $?: $listed"
    for name in photo.jpg folder/notes.txt folder/data.bin; do
      grep -q " $name\$" <<<"$listed" || fault "the installed salvorix-cli scan of the $fs volume does not list $name"
    done
    # JSON lines and DFXML as from the build, the DFXML creator's version the suite's.
    json=$(env -i PATH=/usr/bin:/bin HOME="$work" timeout 60 "$prefix/bin/salvorix-cli" scan "$image" --json \
             --dfxml "$work/volumes/$fs.dfxml" 2>/dev/null) || fault "the installed salvorix-cli scan --json --dfxml of the $fs volume failed"
    python3 -c 'import json, sys; paths = {json.loads(l)["path"] for l in sys.stdin if l.strip()}; sys.exit(0 if {"photo.jpg", "folder/data.bin"} <= paths else 1)' <<<"$json" \
      || fault "the installed salvorix-cli scan --json of the $fs volume does not list the files: $json"
    grep -q "<version>$version</version>" "$work/volumes/$fs.dfxml" 2>/dev/null \
      || fault "the DFXML of the installed salvorix-cli does not name the version $version"
    out=$(env -i PATH=/usr/bin:/bin HOME="$work" timeout 60 "$prefix/bin/salvorix-cli" recover "$image" \
            --to "$work/volumes/$fs.saved" 2>&1) || fault "the installed salvorix-cli recover of the $fs volume ended with $?: $out"
    for name in photo.jpg folder/notes.txt folder/data.bin; do
      cmp -s "$work/volumes/files/$name" "$work/volumes/$fs.saved/#Root/$name" \
        || fault "the installed salvorix-cli saved $name of the $fs volume unlike its original"
    done
  done
else
  missing+=("mkfs.vfat, mcopy or mke2fs (the installed salvorix-cli's volumes)")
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
    # Errors and warnings fail, and so does a spelling mistake (an info);
    # the other infos are printed for the reader.
    out=$(lintian --fail-on error,warning --display-info --tag-display-limit 0 "$deb" 2>&1) || fault "lintian $deb: $out"
    grep -E '^I: .*spelling-error' <<<"$out" && fault "lintian finds spelling mistakes in $deb"
    grep '^I: ' <<<"$out"
  else
    missing+=("lintian")
  fi
fi

# The road of a user who may not read the disks, from the installed tree
# (its polkit actions name this prefix's programs).
if [ "$mode" != --deb ]; then
  chmod 755 "$work"
  bash "$source_dir/tests/install/refused_disks_road.sh" "$prefix" "$build/tests/e2e/plugins" \
    "$build/screenshots/refused_disks.png"
  case $? in
    0) ;;
    77) missing+=("root, runuser, Xvfb or a loop device (the road of a user who may not read the disks)") ;;
    *) fault "the road of a user who may not read the disks failed" ;;
  esac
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
