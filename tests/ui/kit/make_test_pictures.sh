#!/usr/bin/env bash
# Draws the theme pictures that the kit's widgets load by name, for the
# tests only (the program's own come from its picture generator): the tile
# hover frame, the info button, the check pictures, the link buttons'
# pictures in two colours, the size editor's buttons and the preview
# placeholders. Each picture has a
# colour of its own so that a test can tell them apart.
# Usage: make_test_pictures.sh OUTDIR
set -euo pipefail
out=$1
for theme in Light:Light Dark:Dark Rainbow:Vibrant; do
  res="$out/Res/${theme%%:*}"
  preview="$out/Preview/${theme#*:}"
  mkdir -p "$res" "$preview"
  convert -size 293x57 xc:none -fill none -stroke '#01A9FF' -strokewidth 2 \
    -draw 'roundrectangle 1,1 291,55 6,6' -strip "png:$res/img_DriveBoundary.png"
  convert -size 16x16 xc:none -fill '#829DB0' -draw 'circle 8,8 8,1' -fill white \
    -draw 'rectangle 7,7 8,12' -draw 'rectangle 7,4 8,5' -strip "png:$res/img_Info.png"
  convert -size 16x16 xc:none -fill none -stroke '#BFBFBF' -strokewidth 2 \
    -draw 'roundrectangle 1,1 14,14 3,3' -strip "png:$res/img_Unselect.png"
  convert -size 16x16 xc:none -fill '#01A9FF' -draw 'roundrectangle 1,1 14,14 3,3' -strip \
    "png:$res/img_Select.png"
  convert -size 20x20 'xc:#3C8C3C' -strip "png:$res/img_AdvancedSettings.png"
  convert -size 20x20 'xc:#8CDC8C' -strip "png:$res/img_AdvancedSettingsHover.png"
  convert -size 20x20 'xc:#3C3C8C' -strip "png:$res/img_VMFind.png"
  convert -size 20x20 'xc:#8C8CDC' -strip "png:$res/img_VMFindHover.png"
  for edit in EditSize:#5A7FB0 EditCancel:#C05050 EditApply:#40A060 EditCombo:#707070; do
    convert -size 16x16 xc:none -fill "${edit#*:}" -draw 'roundrectangle 1,1 14,14 3,3' -strip \
      "png:$res/img_${edit%%:*}.png"
    convert -size 16x16 xc:none -fill "${edit#*:}" -stroke '#01A9FF' -draw 'roundrectangle 1,1 14,14 3,3' -strip \
      "png:$res/img_${edit%%:*}Hover.png"
  done
  convert -size 128x128 xc:none -fill '#C0C0C0' -draw 'roundrectangle 8,8 119,119 12,12' -strip \
    "png:$preview/NoPreview.png"
  convert -size 128x128 xc:none -fill '#E0A040' -draw 'roundrectangle 8,8 119,119 12,12' -strip \
    "png:$preview/NoPreviewSupport.png"
done
