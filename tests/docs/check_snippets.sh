#!/bin/bash
# The code in a guide is the code of a program that is built and run: every
# block the guide introduces with
#     <!-- snippet: NAME -->
#     ```cpp
# must be, line for line, the region of SOURCE between "// snippet: NAME"
# and "// end snippet" (both regions taken without their common
# indentation), and every region of SOURCE must be shown in the guide.
#
# With a compiler, every ```cpp block of the guide, shown from SOURCE or
# not, must also compile as it stands, with nothing but what the guide shows
# before it: block k is compiled (syntax only) in a file made of blocks 1..k
# in the guide's order, those at file scope first (a region of SOURCE whose
# marker is not indented; a block of the guide's own introduced by
# "<!-- file scope -->"), then the others as the statements of one function.
# So a block may use what an earlier block declares, and a name the guide
# never defines, or defines only later, fails.
#
# Usage: check_snippets.sh GUIDE SOURCE [CXX FLAG...]
set -euo pipefail

[[ $# -ge 2 ]] || { echo "usage: $0 GUIDE SOURCE [CXX FLAG...]" >&2; exit 2; }
GUIDE=$1 SOURCE=$2
shift 2
COMPILE=("$@")
WORK=$(mktemp -d "${TMPDIR:-/tmp}/volamo-snippets.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
mkdir "$WORK/guide" "$WORK/source"

# Writes each region to DIR/NAME, without the indentation its lines share.
awk -v dir="$WORK/source" '
  /^[ \t]*\/\/ snippet: / { name = $3; if (name in seen) { print "two regions named " name > "/dev/stderr"; exit 3 }
                            seen[name] = 1
                            if ($0 ~ /^\/\//) print name > (dir "/.file-scope")
                            next }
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
((${#COMPILE[@]} > 0)) || exit 0

# Every ```cpp block in order, as blocks/NNN with its scope in blocks/NNN.scope.
mkdir "$WORK/blocks"
touch "$WORK/source/.file-scope"
awk -v dir="$WORK/blocks" -v file_scope="$WORK/source/.file-scope" '
  BEGIN { while ((getline line < file_scope) > 0) region_at_file_scope[line] = 1 }
  /^<!-- snippet: [A-Za-z0-9_-]+ -->$/ { scope = ($3 in region_at_file_scope) ? "file" : "function"; next }
  /^<!-- file scope -->$/ { scope = "file"; next }
  /^```cpp$/ { n++; out = sprintf("%s/%03d", dir, n); printf "" > out
               print (scope == "" ? "function" : scope) > (out ".scope"); scope = ""; inside = 1; next }
  inside && /^```$/ { inside = 0; next }
  inside { print > out; next }
  /[^ ]/ { scope = "" }
' "$GUIDE"
mapfile -t blocks < <(find "$WORK/blocks" -name '[0-9][0-9][0-9]' | sort)
for ((k = 0; k < ${#blocks[@]}; ++k)); do
  unit=$WORK/unit.cpp
  {
    echo "// Blocks 1 to $((k + 1)) of $GUIDE"
    for ((i = 0; i <= k; ++i)); do
      [[ $(cat "${blocks[i]}.scope") == file ]] && cat "${blocks[i]}"
    done
    echo "void guide_statements() {"
    for ((i = 0; i <= k; ++i)); do
      [[ $(cat "${blocks[i]}.scope") == function ]] && cat "${blocks[i]}"
    done
    echo "}"
  } >"$unit"
  if ! "${COMPILE[@]}" -fsyntax-only -x c++ "$unit" 2>"$WORK/compile.log"; then
    echo "FAIL: code block $((k + 1)) of $GUIDE does not compile with the blocks before it:" >&2
    cat "${blocks[k]}" >&2
    echo "--- the compiler says:" >&2
    cat "$WORK/compile.log" >&2
    failed=1
    break
  fi
done
((failed == 0)) || exit 1
echo "all ${#blocks[@]} code blocks of $GUIDE compile, each with those before it"
