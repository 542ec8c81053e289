#!/bin/bash
# `make help` says what the build does: every target the Makefile and
# mk/*.mk define is named in it, so is each target the game is built for
# with the commands that build it, every step `make test` runs after its two
# builds is marked there, and every build option is declared in the
# top-level CMakeLists.txt (where `make help` reads them), none further down.
#
# Usage: check_make_help.sh SOURCE_DIR
set -euo pipefail

[[ $# -eq 1 ]] || { echo "usage: $0 SOURCE_DIR" >&2; exit 2; }
cd "$1"
fail=0
help=$(make -s --no-print-directory help)

# Make's own database: no rules run (-q, and ":" as the goal; -q then
# answers 1).
db=$(make -pRrq : 2>/dev/null || true)
targets=$(awk -F: '/^[a-zA-Z0-9][^$#\/\t=]*:([^=]|$)/ { split($1, t, / /); for (i in t) print t[i] }' \
  <<<"$db" | grep -vx -e Makefile -e 'mk/.*' | sort -u)
[[ -n $targets ]] || { echo "no targets found in make's database" >&2; exit 1; }
# A target is named where an entry starts: "  NAME   what it does", or in
# a list of names "  NAME NAME ...".
for t in $targets; do
  grep -Eq "^  ([a-z-]+ )*$t( |$)" <<<"$help" || { echo "make help does not name target $t" >&2; fail=1; }
done

# Each of the targets the game is built for (VOLAMO_TARGETS in the
# top-level CMakeLists.txt) has an entry in the list that starts "What the
# game is built for", naming the make commands that build it, each one of
# make's targets.
kinds=$(sed -n 's/^set(VOLAMO_TARGETS \(.*\))$/\1/p' CMakeLists.txt)
[[ -n $kinds ]] || { echo "no VOLAMO_TARGETS in the top-level CMakeLists.txt" >&2; exit 1; }
section=$(awk '/^What the game is built for/ { on = 1; next } on && !NF { exit } on' <<<"$help")
[[ -n $section ]] || { echo "make help has no list of what the game is built for" >&2; fail=1; }
for k in $kinds; do
  entry=$(awk -v k="$k" '$1 == k { on = 1; print; next } on && /^  [a-z]/ { on = 0 } on' <<<"$section")
  if [[ -z $entry ]]; then
    echo "make help does not name the target $k" >&2
    fail=1
    continue
  fi
  commands=$(grep -o 'make [a-z-]*' <<<"$entry" | cut -d' ' -f2)
  [[ -n $commands ]] || { echo "make help names no command that builds the target $k" >&2; fail=1; }
  for c in $commands; do
    grep -qx -- "$c" <<<"$targets" || { echo "make help builds the target $k with make $c, which make does not have" >&2; fail=1; }
  done
done
unknown=$(awk '/^  [a-z]/ { print $1 }' <<<"$section" | grep -vx -e '' $(printf -- '-e %s ' $kinds) || true)
[[ -z $unknown ]] || { echo "make help names targets the build does not know: $unknown" >&2; fail=1; }

extra=$(sed -n 's/^TEST_EXTRA := //p' <<<"$db" | head -n 1)
for t in $extra; do
  awk -v t="$t" '$1 == t { on = 1 } on && /\[in test\]/ { found = 1 } on && NF && $1 != t && /^  [a-z]/ { on = 0 }
    END { exit !found }' <<<"$help" || { echo "make help does not mark $t as part of make test" >&2; fail=1; }
done

while IFS= read -r hit; do
  echo "build option declared below the top-level CMakeLists.txt: $hit" >&2
  fail=1
done < <(grep -rn --include=CMakeLists.txt --include='*.cmake' -E '^\s*option\(' . |
  grep -v -e '^\./CMakeLists.txt:' -e '^\./build' || true)

exit $fail
