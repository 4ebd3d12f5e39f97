#!/bin/bash
# make_installed_texts.sh DIR LICENSE VERSION: the texts installed beside
# the programs. The licence agreement of each interface language is the
# suite's licence, the GNU General Public License version 3 or later
# (LICENSE at the top of the tree), in English: as an A4 PDF ("Eula_XX.pdf",
# written by Ghostscript) and as plain text for the recovery-drive build
# ("PE_Eula_XX.dat"). The recovery-drive build's user guide
# ("PE_HelpPro_XX.pdf") holds two short pages until its text exists.
set -euo pipefail
case "${1:-}" in -h|--help) sed -n '2,/^[^#]/{/^#/{s/^# \{0,1\}//;p}}' "$0"; exit 0 ;; esac
dir=${1:?usage: make_installed_texts.sh DIR LICENSE VERSION}
licence=${2:?usage: make_installed_texts.sh DIR LICENSE VERSION}
version=${3:?usage: make_installed_texts.sh DIR LICENSE VERSION}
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

gs_pdf() {
  gs -q -dBATCH -dNOPAUSE -dSAFER -sPAPERSIZE=a4 -dFIXEDMEDIA -sDEVICE=pdfwrite -sOutputFile="$2" "$1"
}

# The agreement: a heading, then the licence's lines in Courier, 64 a page
# (PostScript strings escape backslashes and parentheses).
{
  echo '%!PS'
  awk -v version="$version" '
    function esc(s) { gsub(/\\/, "\\\\", s); gsub(/\(/, "\\(", s); gsub(/\)/, "\\)", s); return s }
    function start() {
      y = 780
      print "/Courier findfont 9 scalefont setfont"
    }
    BEGIN {
      print "/Helvetica-Bold findfont 16 scalefont setfont 72 790 moveto (Licence Agreement) show"
      print "/Helvetica findfont 10 scalefont setfont"
      print "72 770 moveto (The Salvorix suite " version " is free software: you may redistribute and modify it) show"
      print "72 756 moveto (under the GNU General Public License, version 3 or \\(at your option\\) any later version.) show"
      start(); y = 730
    }
    {
      if (y < 60) { print "showpage"; start() }
      printf "60 %d moveto (%s) show\n", y, esc($0)
      y -= 11
    }
    END { print "showpage" }
  ' "$licence"
} > "$work/eula.ps"
gs_pdf "$work/eula.ps" "$work/eula.pdf"
{
  printf 'Licence Agreement\n\nThe Salvorix suite %s is free software: you may redistribute and modify it\nunder the GNU General Public License, version 3 or (at your option) any later\nversion.\n\n' "$version"
  cat "$licence"
} > "$work/eula.txt"

for code in EN DE FR IT ES JA CN KO DU BR HI; do
  cp "$work/eula.pdf" "$dir/Eula_$code.pdf"
  cp "$work/eula.txt" "$dir/PE_Eula_$code.dat"
  {
    echo '%!PS'
    page "User Guide ($code)" "Getting familiar with the user interface." \
      "The recovery drive's guide: the programs' HTML manual holds the full text."
    page "User Guide ($code), page 2" "Recovering files from a drive."
  } > "$work/help.ps"
  gs_pdf "$work/help.ps" "$dir/PE_HelpPro_$code.pdf"
done
