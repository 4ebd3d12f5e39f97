#!/bin/bash
# make_installed_texts.sh DIR: the texts installed beside the main program
# until the real ones exist: the licence agreement of each interface
# language as a PDF ("Eula_XX.pdf") and as plain text for the
# recovery-drive build ("PE_Eula_XX.dat"), and the recovery-drive build's
# user guide ("PE_HelpPro_XX.pdf"). The PDFs are written by Ghostscript.
set -euo pipefail
dir=$1
mkdir -p "$dir"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# page TITLE LINE...: one A4 page of PostScript.
page() {
  local title=$1
  shift
  printf '/Helvetica-Bold findfont 20 scalefont setfont 72 760 moveto (%s) show\n' "$title"
  printf '/Helvetica findfont 12 scalefont setfont\n'
  local y=720
  for line in "$@"; do
    printf '72 %d moveto (%s) show\n' "$y" "$line"
    y=$((y - 18))
  done
  printf 'showpage\n'
}

for code in EN DE FR IT ES JA CN KO DU BR HI; do
  {
    echo '%!PS'
    page "End-User Licence Agreement ($code)" \
      "This placeholder stands where the installation puts the licence agreement." \
      "The agreement's text is supplied with the product."
  } > "$work/eula.ps"
  gs -q -dBATCH -dNOPAUSE -dSAFER -sPAPERSIZE=a4 -dFIXEDMEDIA -sDEVICE=pdfwrite \
    -sOutputFile="$dir/Eula_$code.pdf" "$work/eula.ps"
  printf 'End-User Licence Agreement (%s)\n\nThis placeholder stands where the installation puts the licence agreement.\nThe agreement'"'"'s text is supplied with the product.\n' \
    "$code" > "$dir/PE_Eula_$code.dat"
  {
    echo '%!PS'
    page "User Guide ($code)" "Getting familiar with the user interface." \
      "This placeholder stands where the installation puts the user guide."
    page "User Guide ($code), page 2" "Recovering files from a drive."
  } > "$work/help.ps"
  gs -q -dBATCH -dNOPAUSE -dSAFER -sPAPERSIZE=a4 -dFIXEDMEDIA -sDEVICE=pdfwrite \
    -sOutputFile="$dir/PE_HelpPro_$code.pdf" "$work/help.ps"
done
