#!/usr/bin/env bash
# Draws the splash pictures and the busy animation of the main program with
# ImageMagick: one splash per product and theme (the product's name on the
# theme's gradient) and a bar that runs across the progress strip.
# Usage: make_pictures.sh OUTDIR FONT.ttf
set -euo pipefail
out=$1
font=$2
for theme in Light Dark Rainbow; do
  mkdir -p "$out/Res/$theme"
  case $theme in
    Light)   gradient='#F6F7F9-#D1D7E1'; ink='#1A1A1A' ;;
    Dark)    gradient='#3A3A3A-#191818'; ink='#FFFFFF' ;;
    Rainbow) gradient='#4D859B-#758D57'; ink='#FFFFFF' ;;
  esac
  for product in Data:Salvorix Photo:Lumarine; do
    convert -size 436x264 "gradient:$gradient" -font "$font" -pointsize 44 -fill "$ink" \
      -gravity center -annotate +0-40 "${product#*:}" -strip \
      "png:$out/Res/$theme/img_${product%%:*}ZozozudiSplash.png"
  done
done
mkdir -p "$out/Resources"
frames=()
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for i in $(seq 0 9); do
  x=$((i * 31 - 40))
  convert -size 338x5 'xc:#C8C8C8' -fill '#2A7AE2' -draw "rectangle $x,0 $((x + 60)),4" "$tmp/$i.gif"
  frames+=("$tmp/$i.gif")
done
convert -delay 8 -loop 0 "${frames[@]}" "$out/Resources/img_InitProgress.gif"
