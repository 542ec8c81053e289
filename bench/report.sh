#!/usr/bin/env bash
# Every benchmark of docs/performance.md, once each, in one run:
#   bash bench/report.sh [OUT]        (make bench-report; OUT default build-bench/report)
# after `make bench` has built build-bench and `make web` build-web (both are
# rebuilt here when their sources changed). Each benchmark's output goes to
# OUT/<name>.txt, whose first line is the command that made it, so every
# table of the guide can name the run it comes from; OUT/summary.txt lists
# them with their status and time. A benchmark that fails is reported and the
# next one runs: the run ends with status 1 when any failed, and a figure is
# never dropped silently.
# BENCH_ONLY="name ..." runs only those; MEMORY_MINUTES (default 10) is the
# length of the memory benchmark's long game.
set -uo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
out=$(mkdir -p "${1:-build-bench/report}" && cd "${1:-build-bench/report}" && pwd)
bench_build=${BENCH_BUILD:-build-bench}
web_build=${WEB_BUILD:-build-web}
memory_minutes=${MEMORY_MINUTES:-10}

# name, then the command, as one string each: the order of the guide.
benches=(
  "engine|bash bench/run.sh $bench_build"
  "computer|bash bench/computer.sh $bench_build"
  "window|bash bench/xvfb_cpu.sh $bench_build"
  "load|node web/bench/load.mjs $web_build 5"
  "passrate|env VOLAMO_BENCH_BROWSERS='chromium firefox' bash web/bench/passrate.sh $web_build 10 3"
  "memory|node web/bench/memory.mjs $web_build 100 $memory_minutes"
)

summary=$out/summary.txt
{
  echo "benchmark report of $(git rev-parse --short HEAD)$(git diff --quiet HEAD || echo ' (with uncommitted changes)'), $(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), load average $(cut -d' ' -f1-3 /proc/loadavg)"
} > "$summary"
failed=0
for entry in "${benches[@]}"; do
  name=${entry%%|*}
  command=${entry#*|}
  if [ -n "${BENCH_ONLY:-}" ] && [[ " $BENCH_ONLY " != *" $name "* ]]; then continue; fi
  file=$out/$name.txt
  echo "== $name: $command"
  start=$(date +%s)
  { echo "\$ $command"; bash -c "$command" 2>&1; } > "$file"
  status=$?
  took=$(( $(date +%s) - start ))
  if [ "$status" = 0 ]; then
    printf '%-10s ok      %5d s  %s\n' "$name" "$took" "$command" >> "$summary"
  else
    printf '%-10s FAILED  %5d s  %s\n' "$name" "$took" "$command" >> "$summary"
    failed=1
  fi
done
cat "$summary"
exit "$failed"
