#!/usr/bin/env bash
# Runs the window tests that drive gamepads or fullscreen over and over on a
# loaded machine, to show they do not flake: each group of runs is pinned
# to two CPUs (taskset) with four busy loops pinned beside it, so the game,
# its X server and the test's script compete for CPU as on a small, busy
# machine. Several groups can run side by side on disjoint CPUs. Any other
# CTest tests can be chosen with -t; valgrind_stress.sh runs the valgrind
# tests this way.
#
#   window_stress.sh [options]
#
#   -b, --build DIR    the configured and built tree whose CTest tests run
#                      (default: build beside this script's checkout)
#   -n, --runs N       runs of each test (default 200), shared out among the
#                      groups: round r (every test once) goes to group r mod G
#   -c, --cpus LIST    one group's CPUs as taskset takes them ("0,1", "2-3");
#                      repeat for more groups (default: one group on 0,1)
#   -l, --loops N      busy loops beside each group (default 4)
#   -t, --tests REGEX  the CTest names (default: every pad and fullscreen
#                      window test on both runtimes)
#   -u, --until TIME   start no round after TIME (as date -d reads it); the
#                      summary then says how far each test got
#   -k, --keep-going   count every failure instead of stopping at the first
#   -o, --out DIR      where logs and the summary go (default
#                      BUILD/stress/<UTC date and time>)
#
# Every run is a CTest run of one test (its own timeout applies). At the
# first failure every group stops after the run it is in, unless -k; the
# failing run's output, which names the folder where the test kept its
# screenshots and logs, is kept as OUT/failures/<test>.<round>.log. The
# summary (OUT/summary.txt, also printed) gives, for each test, the runs,
# passes and failures and the mean and longest time of a run. Exit status:
# 0 when every run passed and every test ran N times, 1 after a failure,
# 2 when the time ran out first.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
BUILD=$here/../../build
RUNS=200
CPUS=()
LOOPS=4
TESTS='^((classic|compat)\.e2e\.pads.*|e2e\.fullscreen\..*)$'
UNTIL=""
KEEP_GOING=0
OUT=""

usage() {
  sed -n '/^#   window_stress/,/^# Every run/p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' | head -n -1 >&2
  exit 64
}

while (($#)); do
  case $1 in
    -b | --build) BUILD=$2; shift ;;
    -n | --runs) RUNS=$2; shift ;;
    -c | --cpus) CPUS+=("$2"); shift ;;
    -l | --loops) LOOPS=$2; shift ;;
    -t | --tests) TESTS=$2; shift ;;
    -u | --until) UNTIL=$2; shift ;;
    -k | --keep-going) KEEP_GOING=1 ;;
    -o | --out) OUT=$2; shift ;;
    -h | --help) usage ;;
    *) echo "window_stress: unknown option $1" >&2; usage ;;
  esac
  shift
done
((${#CPUS[@]})) || CPUS=("0,1")
[[ $RUNS =~ ^[0-9]+$ && $RUNS -gt 0 ]] || { echo "window_stress: --runs wants a count" >&2; exit 64; }
[[ $LOOPS =~ ^[0-9]+$ ]] || { echo "window_stress: --loops wants a count" >&2; exit 64; }
command -v taskset >/dev/null || { echo "window_stress: taskset (util-linux) is not installed" >&2; exit 64; }
BUILD=$(realpath "$BUILD")
[[ -f $BUILD/CTestTestfile.cmake ]] || { echo "window_stress: $BUILD is not a built CMake tree" >&2; exit 64; }
for set in "${CPUS[@]}"; do
  taskset -c "$set" true 2>/dev/null || { echo "window_stress: cannot pin to CPUs '$set'" >&2; exit 64; }
done
DEADLINE=0
if [[ -n $UNTIL ]]; then
  DEADLINE=$(date -d "$UNTIL" +%s) || { echo "window_stress: cannot read the time '$UNTIL'" >&2; exit 64; }
fi

mapfile -t NAMES < <(ctest --test-dir "$BUILD" -N -R "$TESTS" | sed -n 's/^ *Test *#[0-9]*: \(.*\)$/\1/p')
((${#NAMES[@]})) || { echo "window_stress: no CTest test matches '$TESTS' in $BUILD" >&2; exit 64; }

OUT=${OUT:-$BUILD/stress/$(date -u +%Y%m%dT%H%M%SZ)}
mkdir -p "$OUT/failures"
OUT=$(realpath "$OUT")
STOP=$OUT/stop  # made by the first failing run (without -k), or at the deadline
GROUPS_N=${#CPUS[@]}

{
  echo "window_stress: ${#NAMES[@]} tests x $RUNS runs in $GROUPS_N group(s) on CPUs ${CPUS[*]}," \
    "$LOOPS busy loops each${UNTIL:+, no round after $UNTIL}; logs in $OUT"
  printf '  %s\n' "${NAMES[@]}"
} | tee "$OUT/plan.txt"

BUSY_PIDS=()
GROUP_PIDS=()
cleanup() {
  local pid
  for pid in "${GROUP_PIDS[@]}" "${BUSY_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# One group: its busy loops, then its share of the rounds. Each run's result
# is a line "TEST ROUND pass|fail SECONDS" in the group's results file.
run_group() {
  local g=$1 cpus=$2 results=$OUT/group$1.results
  : >"$results"
  local round name start end status log
  for ((round = g; round < RUNS; round += GROUPS_N)); do
    for name in "${NAMES[@]}"; do
      [[ -e $STOP ]] && return 0
      if ((DEADLINE && $(date +%s) >= DEADLINE)); then
        touch "$STOP"
        return 0
      fi
      log=$OUT/group$g.current.log
      start=${EPOCHREALTIME/./}
      status=0
      taskset -c "$cpus" ctest --test-dir "$BUILD" -R "^${name//./\\.}\$" --output-on-failure \
        >"$log" 2>&1 || status=$?
      end=${EPOCHREALTIME/./}
      local seconds
      seconds=$(printf '%d.%03d' $(((end - start) / 1000000)) $((((end - start) / 1000) % 1000)))
      if ((status == 0)) && grep -q '100% tests passed' "$log"; then
        echo "$name $round pass $seconds" >>"$results"
      else
        echo "$name $round fail $seconds" >>"$results"
        cp "$log" "$OUT/failures/$name.$round.log"
        echo "window_stress: $name failed in round $round (group $g): $OUT/failures/$name.$round.log" >&2
        ((KEEP_GOING)) || { touch "$STOP"; return 0; }
      fi
    done
  done
}

for ((g = 0; g < GROUPS_N; ++g)); do
  for ((i = 0; i < LOOPS; ++i)); do
    taskset -c "${CPUS[g]}" bash -c 'while :; do :; done' &
    BUSY_PIDS+=($!)
  done
  run_group "$g" "${CPUS[g]}" &
  GROUP_PIDS+=($!)
done
wait "${GROUP_PIDS[@]}" || true
GROUP_PIDS=()
for pid in "${BUSY_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
wait 2>/dev/null || true
BUSY_PIDS=()

# The summary, one line a test, in the order they ran.
cat "$OUT"/group*.results >"$OUT/results.txt"
awk -v runs="$RUNS" -v order="${NAMES[*]}" '
  { n[$1]++; t[$1] += $4; if ($4 > m[$1]) m[$1] = $4; if ($3 == "pass") p[$1]++; else f[$1]++ }
  END {
    printf "%-32s %6s %6s %6s %8s %8s\n", "test", "runs", "passed", "failed", "mean s", "max s"
    k = split(order, names, " ")
    for (i = 1; i <= k; ++i) {
      x = names[i]
      printf "%-32s %6d %6d %6d %8.1f %8.1f\n", x, n[x], p[x], f[x], n[x] ? t[x] / n[x] : 0, m[x]
      all += n[x]; bad += f[x]; if (n[x] < runs) short = 1
    }
    printf "%d runs, %d failed%s\n", all, bad, short ? ", fewer than " runs " runs of some test" : ""
  }' "$OUT/results.txt" | tee "$OUT/summary.txt"

if grep -q ' fail ' "$OUT/results.txt"; then exit 1; fi
awk -v runs="$RUNS" '{ n[$1]++ } END { for (x in n) if (n[x] < runs) exit 1 }' "$OUT/results.txt" || exit 2
[[ $(cut -d' ' -f1 "$OUT/results.txt" | sort -u | wc -l) -eq ${#NAMES[@]} ]] || exit 2
exit 0
