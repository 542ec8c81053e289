#!/bin/bash
# The code in a guide is the code of a program that is built and run: every
# block the guide introduces with
#     <!-- snippet: NAME -->
#     ```cpp
# must be, line for line, the region of SOURCE between "// snippet: NAME"
# and "// end snippet" (both regions taken without their common
# indentation), and every region of SOURCE must be shown in the guide.
#
# Usage: check_snippets.sh GUIDE SOURCE
set -euo pipefail

[[ $# -eq 2 ]] || { echo "usage: $0 GUIDE SOURCE" >&2; exit 2; }
GUIDE=$1 SOURCE=$2
WORK=$(mktemp -d "${TMPDIR:-/tmp}/volamo-snippets.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
mkdir "$WORK/guide" "$WORK/source"

# Writes each region to DIR/NAME, without the indentation its lines share.
awk -v dir="$WORK/source" '
  /^[ \t]*\/\/ snippet: / { name = $3; if (name in seen) { print "two regions named " name > "/dev/stderr"; exit 3 }
                            seen[name] = 1; next }
  /^[ \t]*\/\/ end snippet$/ { name = ""; next }
  name != "" { print > (dir "/" name) }
' "$SOURCE"
awk -v dir="$WORK/guide" '
  /^<!-- snippet: [A-Za-z0-9_-]+ -->$/ { name = $3; if (name in seen) { print "two blocks named " name > "/dev/stderr"; exit 3 }
                                        seen[name] = 1; want = 1; next }
  want && /^```cpp$/ { want = 0; inside = 1; printf "" > (dir "/" name); next }
  want { print "snippet " name " is not followed by a ```cpp block" > "/dev/stderr"; exit 3 }
  inside && /^```$/ { inside = 0; next }
  inside { print > (dir "/" name) }
' "$GUIDE"

dedent() {
  awk '{ lines[NR] = $0; if ($0 ~ /[^ ]/) { match($0, /^ */); if (min == "" || RLENGTH < min) min = RLENGTH } }
       END { for (i = 1; i <= NR; ++i) print substr(lines[i], min + 1) }' "$1"
}

failed=0
shopt -s nullglob
guide_blocks=("$WORK"/guide/*) source_regions=("$WORK"/source/*)
((${#guide_blocks[@]} > 0)) || { echo "FAIL: $GUIDE shows no snippets" >&2; exit 1; }
for block in "${guide_blocks[@]}"; do
  name=$(basename "$block")
  if [[ ! -f $WORK/source/$name ]]; then
    echo "FAIL: $GUIDE shows snippet $name, which $SOURCE does not mark" >&2
    failed=1
  elif ! diff -u --label "$SOURCE ($name)" --label "$GUIDE ($name)" \
      <(dedent "$WORK/source/$name") <(dedent "$block") >&2; then
    echo "FAIL: snippet $name in $GUIDE is not the code in $SOURCE" >&2
    failed=1
  fi
done
for region in "${source_regions[@]}"; do
  name=$(basename "$region")
  [[ -f $WORK/guide/$name ]] || { echo "FAIL: $SOURCE marks snippet $name, which $GUIDE does not show" >&2; failed=1; }
done
((failed == 0)) || exit 1
echo "${#guide_blocks[@]} snippets of $GUIDE match $SOURCE"
