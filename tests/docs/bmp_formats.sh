#!/bin/bash
# The guide's table of BMP formats is what the engine does with them: every
# file the table names (BMP Suite's good and questionable files, and files
# ImageMagick writes, made here from the example's sprite sheet) is loaded
# as a sprite keyed on black and drawn at 8, 16, 24 and 32 bpp (bmp_formats)
# on classic SDL and, when installed, sdl12-compat, and each result must be
# the one the table gives for its row. Every file measured must be in the
# table once; a corpus file ImageMagick cannot decode has no reference and
# is left out.
#
# The table is the block after "<!-- bmp-formats -->"; a row is
#   | what it is | `file.bmp` `file.bmp` ... | classic | sdl12-compat |
# and a result cell is BASE or "BASE, but at 8 bpp OTHER", each of
# yes | refused | wrong colours | nothing drawn.
#
# Usage: bmp_formats.sh GUIDE BMP_FORMATS BMPSUITE_DIR SHEET.bmp SDL12COMPAT_DIR
set -euo pipefail

[[ $# -eq 5 ]] || { echo "usage: $0 GUIDE BMP_FORMATS BMPSUITE_DIR SHEET COMPAT_DIR" >&2; exit 2; }
GUIDE=$1 PROGRAM=$2 CORPUS=$3 SHEET=$4 COMPAT=$5
CONVERT=/usr/bin/convert
[[ -x $CONVERT ]] || { echo "FAIL: ImageMagick's convert is not installed" >&2; exit 1; }
[[ -d $CORPUS/g && -d $CORPUS/q ]] || { echo "BMP Suite is not at $CORPUS: skipped" >&2; exit 77; }
WORK=$(mktemp -d "${TMPDIR:-/tmp}/volamo-bmp-formats.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
mkdir "$WORK/files" "$WORK/refs"

# What ImageMagick writes, as a user would ask for it (OUT: the file
# written); the guide shows these commands beside the table.
while IFS='|' read -r name arguments; do
  # shellcheck disable=SC2086 # arguments are words
  "$CONVERT" "$SHEET" ${arguments//OUT/$WORK/files/$name} ||
    { echo "FAIL: convert $arguments failed" >&2; exit 1; }
done <<'EOF_IM'
im-24.bmp|OUT
im-24-bmp3.bmp|BMP3:OUT
im-os2.bmp|BMP2:OUT
im-palette.bmp|-type palette OUT
im-palette-bmp3.bmp|-type palette BMP3:OUT
im-565.bmp|-define bmp:subtype=RGB565 OUT
im-555.bmp|-define bmp:subtype=RGB555 OUT
im-alpha.bmp|-alpha set OUT
im-alpha-bmp3.bmp|-alpha set -define bmp3:alpha=true BMP3:OUT
im-1555.bmp|-alpha set -define bmp:subtype=ARGB1555 OUT
im-4444.bmp|-alpha set -define bmp:subtype=ARGB4444 OUT
EOF_IM
cp "$CORPUS"/g/*.bmp "$CORPUS"/q/*.bmp "$WORK/files/"

# References: the pixels as ImageMagick decodes them.
args=()
for f in "$WORK"/files/*.bmp; do
  name=$(basename "$f" .bmp)
  if "$CONVERT" "$f" -depth 8 "ppm:$WORK/refs/$name.ppm" 2>/dev/null; then
    args+=("$f" "$WORK/refs/$name.ppm")
  fi
done

runtimes=("classic|")
[[ -e $COMPAT/libSDL-1.2.so.0 ]] && runtimes+=("compat|$COMPAT")
for runtime in "${runtimes[@]}"; do
  IFS='|' read -r name libs <<<"$runtime"
  for depth in 8 16 24 32; do
    env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ${libs:+LD_LIBRARY_PATH=$libs} \
      "$PROGRAM" "$depth" "${args[@]}" | sed "s/^/$name $depth /" >>"$WORK/measured" ||
      { echo "FAIL: bmp_formats failed on $name at $depth bpp" >&2; exit 1; }
  done
done

# The table's rows, and the results they claim against those measured.
awk -v measured="$WORK/measured" '
  function verdict(word) {
    if (word == "yes") return "ok"
    if (word == "refused") return "refused"
    if (word == "wrong colours") return "wrong"
    if (word == "nothing drawn") return "nothing"
    return ""
  }
  # Sets want[8], want[16], want[24], want[32] from a cell; 0 if it does not parse.
  function parse(cell,    parts, base, low, n) {
    gsub(/^ +| +$/, "", cell)
    n = split(cell, parts, ", but at 8 bpp ")
    base = verdict(parts[1]); low = n == 2 ? verdict(parts[2]) : base
    if (base == "" || low == "" || n > 2) return 0
    want[8] = low; want[16] = base; want[24] = base; want[32] = base
    return 1
  }
  BEGIN {
    while ((getline line < measured) > 0) {
      split(line, f, " ")
      got[f[1] " " f[2] " " f[3]] = f[4]; files[f[3]] = 1; runtimes[f[1]] = 1
    }
  }
  /^<!-- bmp-formats -->$/ { inside = 1; next }
  inside && /^\|/ {
    if (++row <= 2) next  # the header and its rule
    n = split($0, col, "|")
    if (n != 6) { print "FAIL: a table row without its four cells: " $0; bad = 1; next }
    rest = col[3]
    while (match(rest, /`[^`]+`/)) {
      file = substr(rest, RSTART + 1, RLENGTH - 2); rest = substr(rest, RSTART + RLENGTH)
      if (file in listed) { print "FAIL: " file " is in two rows"; bad = 1 }
      listed[file] = 1
      if (!(file in files)) { print "FAIL: the table names " file ", which was not measured"; bad = 1; continue }
      for (r = 1; r <= 2; ++r) {
        runtime = r == 1 ? "classic" : "compat"
        if (!(runtime in runtimes)) continue
        if (!parse(col[3 + r])) { print "FAIL: cannot read the cell \"" col[3 + r] "\""; bad = 1; continue }
        for (d = 8; d <= 32; d += 8) {
          key = runtime " " d " " file
          if (got[key] != want[d]) {
            print "FAIL: " file " on " runtime " at " d " bpp: " got[key] ", the table says " want[d]; bad = 1
          }
        }
      }
      ++checked
    }
    next
  }
  inside && row > 0 { inside = 0 }
  END {
    for (file in files) if (!(file in listed)) { print "FAIL: " file " was measured but is not in the table"; bad = 1 }
    if (checked == 0) { print "FAIL: no table after <!-- bmp-formats -->"; bad = 1 }
    if (bad) exit 1
    n = 0; for (r in runtimes) n++
    print checked " files at 4 depths on " n " runtime(s): as the table says"
  }
' "$GUIDE"
