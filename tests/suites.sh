#!/usr/bin/env bash
# `make test`'s suites, and the summary that ends its output: one line a
# suite, with its count and its result. A suite that fails is recorded and
# the next one still runs; `end` then fails, so `make test` does.
#
#   suites.sh begin SUMMARY
#       starts an empty record (SUMMARY is a file, one line a suite)
#   suites.sh ctest SUMMARY NAME BUILD_DIR [CTEST_ARGS...]
#       runs ctest in BUILD_DIR (with --output-on-failure; no tests at all
#       is a failure), then lists each
#       skipped test with the reason it gave, and records the counts of
#       tests passed, failed and skipped
#   suites.sh run SUMMARY NAME COUNT COMMAND...
#       runs COMMAND, and records COUNT (what it ran, as words) and whether
#       it exited with status 0
#   suites.sh end SUMMARY [TITLE]
#       prints the record under TITLE (default "make test"); exits 1 when a
#       suite failed or none was recorded
set -uo pipefail

usage() {
  sed -n '/^#   suites.sh begin/,/^#       prints/p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

# Appends one suite's line: name, result (passed/failed), count.
record() { printf '%s\t%s\t%s\n' "$2" "$3" "$4" >>"$1"; }

# From a CTest JUnit file: "TESTS FAILED SKIPPED" on the first line, then one
# line "NAME<TAB>REASON" a skipped test. The reason is what GoogleTest
# printed under "Skipped" (the GTEST_SKIP message), or else the test's last
# line of output (a script that exits with its skip status says why last).
junit_report() {
  awk '
    function unxml(s) {
      gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s)
      gsub(/&apos;/, "\047", s); gsub(/&amp;/, "\\&", s)
      return s
    }
    function attr(line, key,   m) {
      if (match(line, key "=\"[^\"]*\"")) return substr(line, RSTART + length(key) + 2, RLENGTH - length(key) - 3)
      return ""
    }
    function flush() {
      if (!in_case || !skipped) return
      reason = gtest != "" ? gtest : last
      if (reason == "") reason = "(it gave no reason)"
      reasons = reasons unxml(name) "\t" unxml(reason) "\n"
    }
    /<testsuite[ >]/ && !suite { tests = attr($0, "tests"); failures = attr($0, "failures"); suite = 1 }
    /^[ \t]*tests="/ { tests = attr($0, "tests") }
    /^[ \t]*failures="/ { failures = attr($0, "failures") }
    /<testcase / { flush(); in_case = 1; skipped = 0; name = attr($0, "name"); gtest = ""; last = ""; grab = 0; out = 0; next }
    in_case && /<skipped/ { skipped = 1; nskipped++ }
    in_case && /<system-out>/ { out = 1; sub(/.*<system-out>/, "") }
    in_case && out {
      line = $0
      if (line ~ /<\/system-out>/) { sub(/<\/system-out>.*/, "", line); out = 0 }
      if (grab && line ~ /^\[  SKIPPED \]/) grab = 0
      if (grab) gtest = gtest (gtest == "" ? "" : " ") line
      if (line ~ /: Skipped$/) grab = 1
      if (line ~ /[^ \t]/) last = line
    }
    END {
      flush()
      printf "%d %d %d\n", tests, failures, nskipped
      printf "%s", reasons
    }' "$1"
}

cmd=${1:-}
(($# >= 2)) || usage
summary=$2
shift 2
case $cmd in
  begin)
    mkdir -p "$(dirname "$summary")" && : >"$summary"
    ;;
  ctest)
    (($# >= 2)) || usage
    name=$1 dir=$2
    shift 2
    junit=$(realpath -m "$dir/test-results.xml")
    rm -f "$junit"
    ( cd "$dir" && ctest --output-on-failure --no-tests=error --output-junit "$junit" "$@" )
    status=$?
    if [[ ! -s $junit ]]; then
      record "$summary" "$name" failed "no results (ctest exited with status $status)"
      exit 0
    fi
    report=$(junit_report "$junit")
    read -r total failed skipped <<<"$(head -n 1 <<<"$report")"
    if ((skipped)); then
      echo "Skipped in $name, and why:"
      tail -n +2 <<<"$report" | awk -F'\t' '{ printf "  %s: %s\n", $1, $2 }'
    fi
    count="$total tests: $((total - failed - skipped)) passed"
    ((failed)) && count+=", $failed failed"
    ((skipped)) && count+=", $skipped skipped"
    record "$summary" "$name" "$( ((status == 0)) && echo passed || echo failed)" "$count"
    ;;
  run)
    (($# >= 3)) || usage
    name=$1 count=$2
    shift 2
    "$@"
    status=$?
    record "$summary" "$name" "$( ((status == 0)) && echo passed || echo failed)" "$count"
    ;;
  end)
    title=${1:-make test}
    [[ -s $summary ]] || { echo "$title: no suite was recorded in $summary" >&2; exit 1; }
    width=$(awk -F'\t' '{ if (length($1) > w) w = length($1) } END { print w }' "$summary")
    echo
    echo "== $title, one line a suite"
    awk -F'\t' -v w="$width" '{ printf "%-*s  %-6s  %s\n", w, $1, $2, $3 }' "$summary"
    suites=$(wc -l <"$summary")
    bad=$(awk -F'\t' '$2 != "passed"' "$summary" | wc -l)
    if ((bad)); then
      echo "$title: FAILED ($bad of $suites suites)"
      exit 1
    fi
    echo "$title: passed ($suites suites)"
    ;;
  *) usage ;;
esac
exit 0
