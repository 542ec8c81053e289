#!/bin/bash
# The game's pass rate and CPU use, in the browser against the desktop:
#   bash web/bench/passrate.sh [BUILD] [SECONDS] [RUNS]
# after `make web` (BUILD, default build-web). Builds the desktop game in
# BUILD/desktop and runs it under its own Xvfb on classic SDL 1.2 and on
# sdl12-compat with web/bench/sleepcount.c preloaded, then the page in each
# headless browser of VOLAMO_BENCH_BROWSERS (default chromium; "chromium
# firefox" for both) through passrate.mjs; each for SECONDS (default 10) of
# play from its first pass, RUNS times (default 3), in four columns:
#   ratio 1, ratio 3   the page at 1 and 3 device pixels per CSS pixel; the
#                      desktop on sdl12-compat in its own window and in one
#                      scaled 3 times (as the launcher starts it); classic
#                      SDL in its 320x240 window both times (it cannot scale)
#   ... busy           the same with BUSY busy loops beside it (default: one
#                      per core but one), as a loaded machine or phone
# A pass is counted by its 5 ms sleep, never by frames (a pass where nothing
# moved draws nothing), over SECONDS of play: the 2-second pauses after
# points are left out of the time as they are out of the count. No input:
# the same serves and points come everywhere.
# A benchmark, not a test: its figures depend on the machine and its load.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$(dirname "$here")")
out=$(cd "${1:-$top/build-web}" && pwd)
seconds=${2:-10}
runs=${3:-3}
busy=${BUSY:-$(($(nproc) - 1))}
browsers=${VOLAMO_BENCH_BROWSERS:-chromium}
compat_dir=/usr/lib/x86_64-linux-gnu/sdl12-compat

cmake -S "$top" -B "$out/desktop" -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$out/desktop" -j "${JOBS:-4}" --target volamo >/dev/null
gcc -O2 -shared -fPIC -Wall -Wextra -Werror -o "$out/desktop/sleepcount.so" "$here/sleepcount.c" -ldl

busy_pids=()
stop_busy() {
  local pid
  for pid in "${busy_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${busy_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  busy_pids=()
}
trap stop_busy EXIT
start_busy() {
  local i
  for i in $(seq "$busy"); do
    (while :; do :; done) &
    busy_pids+=($!)
  done
}

# One desktop run: $1 the SDL (classic or compat), $2 the ratio; prints its
# figures. A game that could not open its display (an X server that went
# away under load) is started again, up to three times.
desktop_run() {
  local attempt
  for attempt in 1 2 3; do
    desktop_try "$@" && return
    echo "passrate: the desktop game gave no figures (try $attempt of 3)" >&2
  done
  return 1
}

desktop_try() {
  local runtime=$1 ratio=$2 result=$out/desktop/passrate.out display_file xvfb display game
  local env_args=(SDL_AUDIODRIVER=dummy "LD_PRELOAD=$out/desktop/sleepcount.so"
                  "VOLAMO_BENCH_SECONDS=$seconds" "VOLAMO_BENCH_OUT=$result")
  if [ "$runtime" = compat ]; then
    env_args+=("LD_LIBRARY_PATH=$compat_dir")
    [ "$ratio" = 1 ] || env_args+=("SDL12COMPAT_WINDOW_SCALING=$ratio" SDL12COMPAT_SCALE_METHOD=nearest)
  fi
  rm -f "$result"
  display_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
  xvfb=$!
  while [ ! -s "$display_file" ] && kill -0 "$xvfb" 2>/dev/null; do sleep 0.1; done
  display=:$(cat "$display_file")
  rm -f "$display_file"
  while [ ! -S "/tmp/.X11-unix/X${display#:}" ] && kill -0 "$xvfb" 2>/dev/null; do sleep 0.1; done
  (cd "$top/assets" && exec env DISPLAY="$display" "${env_args[@]}" "$out/desktop/volamo") &
  game=$!
  while [ ! -s "$result" ] && kill -0 "$game" 2>/dev/null; do sleep 0.2; done
  kill -TERM "$game" 2>/dev/null || true
  wait "$game" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  [ -s "$result" ] && cat "$result"
}

# "passes play_seconds cpu_seconds wall_seconds" lines on stdin: passes a
# second of play and CPU per cent of the wall time, over all of them.
summary() {
  awk '{ p += $1; s += $2; c += $3; w += $4 } END { printf "%.1f %.1f\n", p / s, 100 * c / w }'
}

# One figure: $1 the row (classic, compat, or a browser's name), $2 the ratio.
figure() {
  local row=$1 ratio=$2
  for _ in $(seq "$runs"); do
    case $row in
      classic|compat) desktop_run "$row" "$ratio" ;;
      *) node "$here/passrate.mjs" "$out" "$seconds" "$ratio" "$row" ;;
    esac
  done | summary
}

rows=(classic compat $browsers)
declare -A result
for load in idle busy; do
  [ "$load" = busy ] && start_busy
  for ratio in 1 3; do
    for row in "${rows[@]}"; do
      result[$row,$ratio,$load]=$(figure "$row" "$ratio")
    done
  done
  stop_busy
done

label() {
  case $1 in
    classic) echo "desktop, classic SDL 1.2" ;;
    compat) echo "desktop, sdl12-compat" ;;
    *) echo "page, headless $1" ;;
  esac
}
columns=("1,idle" "3,idle" "1,busy" "3,busy")
echo "passes a second of play (per cent of one core): ${seconds} s of play from the first pass, no input, ${runs} runs each; busy: ${busy} busy loops beside it"
printf '%-26s %17s %17s %17s %17s\n' "" "ratio 1" "ratio 3" "ratio 1, busy" "ratio 3, busy"
for row in "${rows[@]}"; do
  printf '%-26s' "$(label "$row")"
  for c in "${columns[@]}"; do
    read -r rate cpu <<<"${result[$row,$c]}"
    printf ' %17s' "$rate ($cpu %)"
  done
  echo
done
for row in $browsers; do
  printf '%-26s' "$row / classic"
  verdict=met
  for c in "${columns[@]}"; do
    read -r page _ <<<"${result[$row,$c]}"
    read -r classic _ <<<"${result[classic,$c]}"
    ratio=$(awk -v p="$page" -v c="$classic" 'BEGIN { printf "%.2f", p / c }')
    awk -v r="$ratio" 'BEGIN { exit !(r >= 0.9 && r <= 1.1) }' || verdict=MISSED
    printf ' %17s' "$ratio"
  done
  echo "   goal: within 10 % of classic SDL in every column: $verdict"
done
