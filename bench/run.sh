#!/usr/bin/env bash
# Runs every benchmark and prints one table:
#   bench/run.sh BUILD_DIR
# BUILD_DIR holds an optimised build of bench/ (engine_bench, pass_driver,
# pass_floor). Everything runs headless on SDL's dummy drivers, at display
# depths 8, 16, 24 and 32:
#   - the engine benchmarks on classic SDL and on sdl12-compat, ns per call,
#     the pixel tests also as a ratio to the lock floor;
#   - the game's pass in instructions per pass under callgrind (counts
#     repeat from run to run; two pass counts are run and subtracted, so
#     start-up and shutdown cancel): drawing what changed in a rally (both
#     bats follow the ball), idle (no input) and still (the clock stands
#     still: nothing changes), beside the full redraw in a rally and idle;
#     and the full redraw against the floor program;
#   - peak resident memory of a 2,000-pass run of each (GNU time);
#   - instructions per call (callgrind, classic SDL) of the lock floor, of
#     bb_collision and pp_collision (the bat and ball, and a 64 x 64 pair
#     overlapping by half), of update_everything over 100 and 10,000 sprites (balls,
#     and sprites of one sheet) and of the first sprite of a sheet, which
#     tell extra work apart from time lost to caches;
#   - sprites of one 256 x 256 sheet of 256 frames, on both runtimes: the
#     first one's load and cut against SDL's own load and conversion, a
#     further one's time and memory, what stays after all are gone, and
#     update_everything over 100 and 10,000 of them.
# Environment: BENCH_REPETITIONS (default 10), BENCH_MIN_TIME (seconds per
# repetition, default 0.05) and BENCH_ROUNDS (default 2) tune the engine
# runs; BENCH_OUT keeps the raw results (default: a temporary folder,
# removed afterwards).
set -euo pipefail

build=${1:?usage: bench/run.sh BUILD_DIR}
bin="$build/bench"
for program in engine_bench pass_driver pass_floor; do
  [ -x "$bin/$program" ] || { echo "bench: $bin/$program is missing (is libbenchmark-dev installed?)" >&2; exit 1; }
done
for tool in valgrind /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing" >&2; exit 1; }
done

compat_dir=/usr/lib/x86_64-linux-gnu/sdl12-compat
depths="8 16 24 32"
short_passes=200
long_passes=1200
memory_passes=2000
repetitions=${BENCH_REPETITIONS:-10}
min_time=${BENCH_MIN_TIME:-0.05}
rounds=${BENCH_ROUNDS:-2}
if [ -n "${BENCH_OUT:-}" ]; then
  out=$BENCH_OUT
  mkdir -p "$out"
else
  out=$(mktemp -d)
  trap 'rm -rf "$out"' EXIT
fi
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

# --- Engine ------------------------------------------------------------------
runtimes="classic"
[ -e "$compat_dir/libSDL-1.2.so.0" ] && runtimes="classic compat"
# Every configuration runs in each of $rounds rounds, a few minutes apart, and
# the table keeps each benchmark's fastest figure: a process that shares its
# core with some other busy program for its whole run is slow throughout,
# which repetitions within that one process cannot undo.
for round in $(seq "$rounds"); do
  for runtime in $runtimes; do
    for d in $depths; do
      echo "bench: engine, $runtime SDL, $d bpp (round $round of $rounds)" >&2
      if [ "$runtime" = compat ]; then
        LD_LIBRARY_PATH=$compat_dir "$bin/engine_bench" --depth="$d" --tsv \
          --benchmark_repetitions="$repetitions" --benchmark_min_time="$min_time" \
          --benchmark_enable_random_interleaving=true >"$out/engine_${runtime}_${d}_$round.tsv"
      else
        "$bin/engine_bench" --depth="$d" --tsv \
          --benchmark_repetitions="$repetitions" --benchmark_min_time="$min_time" \
          --benchmark_enable_random_interleaving=true >"$out/engine_${runtime}_${d}_$round.tsv"
      fi
    done
  done
done

# Memory of sprites of one sheet: heap and resident figures repeat from run
# to run, so one run per configuration.
for runtime in $runtimes; do
  for d in $depths; do
    echo "bench: sheet memory, $runtime SDL, $d bpp" >&2
    if [ "$runtime" = compat ]; then
      LD_LIBRARY_PATH=$compat_dir "$bin/engine_bench" --depth="$d" --sheet-memory >"$out/sheetmem_${runtime}_$d.tsv"
    else
      "$bin/engine_bench" --depth="$d" --sheet-memory >"$out/sheetmem_${runtime}_$d.tsv"
    fi
  done
done

# --- Whole pass --------------------------------------------------------------
# Instructions of main() and everything it calls; SDL's own timer thread
# (which wakes every millisecond of wall time) is left out, so the counts do
# not depend on how fast the machine is.
callgrind() {
  local file=$1
  shift
  valgrind --tool=callgrind --collect-atstart=no --toggle-collect=main \
    --callgrind-out-file="$file" "$@" >/dev/null 2>"$file.log"
}
# engine_bench --count=NAME: only volamo_counted_region is counted; its
# standard output says how many calls that was.
counted() {
  local file=$1 name=$2 d=$3
  valgrind --tool=callgrind --collect-atstart=no --toggle-collect=volamo_counted_region \
    --callgrind-out-file="$file" "$bin/engine_bench" --depth="$d" --count="$name" \
    >"$file.calls" 2>"$file.log"
}
pass_modes="rally idle still"
mode_flag() { [ "$1" = idle ] || echo "--$1"; }
counted_names="lock_floor bb_collision/hit pp_collision/hit pp_collision/corner_miss bb_collision/pair64_hit pp_collision/pair64_hit pp_collision/pair64_miss update_everything/100 update_everything/10000 sheet_update/100 sheet_update/10000 sheet/first_sprite sheet/first_sprite_all_frames"
instructions() { awk '/^(summary|totals):/ { n = $2 } END { print n }' "$1"; }
peak_kib() {
  /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }'
}

for d in $depths; do
  echo "bench: whole pass, $d bpp" >&2
  "$bin/pass_driver" "$d" "$memory_passes" --trace "$out/trace_$d.txt"
  pids=()
  for n in $short_passes $long_passes; do
    callgrind "$out/game_${d}_$n.cg" "$bin/pass_driver" "$d" "$n" --whole & pids+=($!)
    callgrind "$out/floor_${d}_$n.cg" "$bin/pass_floor" "$d" "$n" "$out/trace_$d.txt" & pids+=($!)
    for mode in $pass_modes; do
      callgrind "$out/changes_${mode}_${d}_$n.cg" "$bin/pass_driver" "$d" "$n" $(mode_flag "$mode") & pids+=($!)
      [ "$mode" = still ] && continue
      callgrind "$out/whole_${mode}_${d}_$n.cg" "$bin/pass_driver" "$d" "$n" --whole $(mode_flag "$mode") & pids+=($!)
    done
  done
  for name in $counted_names; do
    counted "$out/count_${d}_${name//\//_}.cg" "$name" "$d" & pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || { echo "bench: a callgrind run failed ($out)" >&2; exit 1; }; done
  for name in $counted_names; do
    f="$out/count_${d}_${name//\//_}.cg"
    calls=$(cut -f2 "$f.calls")
    echo "$(( $(instructions "$f") / calls ))" >"$f.ipc"
  done
  for who in game floor changes_rally changes_idle changes_still whole_rally whole_idle; do
    a=$(instructions "$out/${who}_${d}_$short_passes.cg")
    b=$(instructions "$out/${who}_${d}_$long_passes.cg")
    echo "$(( (b - a) / (long_passes - short_passes) ))" >"$out/${who}_${d}.ipp"
  done
  # Peak memory: the least of three runs.
  for who in game floor; do
    best=""
    for _ in 1 2 3; do
      if [ "$who" = game ]; then kib=$(peak_kib "$bin/pass_driver" "$d" "$memory_passes")
      else kib=$(peak_kib "$bin/pass_floor" "$d" "$memory_passes" "$out/trace_$d.txt"); fi
      if [ -z "$best" ] || [ "$kib" -lt "$best" ]; then best=$kib; fi
    done
    echo "$best" >"$out/${who}_${d}.rss"
  done
done

# --- The table ---------------------------------------------------------------
model=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo 2>/dev/null || true)
echo "machine: $(nproc) cores${model:+, $model}; ns: the fastest of $repetitions repetitions in each of $rounds runs"
{
  for runtime in $runtimes; do
    for d in $depths; do
      for round in $(seq "$rounds"); do
        awk -v r="$runtime" -v d="$d" -F'\t' '!/^#/ { print "engine", r, d, $1, $2 }' \
          "$out/engine_${runtime}_${d}_$round.tsv"
      done
    done
  done
  for runtime in $runtimes; do
    for d in $depths; do
      awk -v r="$runtime" -v d="$d" -F'\t' '{ print "sheetmem", r, d, $1, $2 }' "$out/sheetmem_${runtime}_$d.tsv"
    done
  done
  for d in $depths; do
    echo "pass classic $d game $(cat "$out/game_$d.ipp")"
    echo "pass classic $d floor $(cat "$out/floor_$d.ipp")"
    for who in changes_rally changes_idle changes_still whole_rally whole_idle; do
      echo "pass classic $d $who $(cat "$out/${who}_$d.ipp")"
    done
    echo "memory classic $d game $(cat "$out/game_$d.rss")"
    echo "memory classic $d floor $(cat "$out/floor_$d.rss")"
    for name in $counted_names; do
      echo "count classic $d $name $(cat "$out/count_${d}_${name//\//_}.cg.ipc")"
    done
  done
} | awk -v depths="$depths" -v runtimes="$runtimes" -v short="$short_passes" -v long="$long_passes" \
        -v mem="$memory_passes" -f "$(dirname "$0")/table.awk"
