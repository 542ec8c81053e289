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

# Why the last desktop try gave no figures, for the run's own report.
failure=

# A private X server on a display it is sure of: Xvfb picks a free one itself
# (-displayfd) and writes its number, a line, once it takes connections; then
# an X client must be answered there. Sets xvfb (its pid) and display; false,
# with the reason in $failure, when the server did not come up within 30 s.
start_xvfb() {
  local log=$1 number_file=$1.display i
  : > "$number_file"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$number_file" >"$log" 2>&1 &
  xvfb=$!
  # 300 tries of 0.1 s: a whole line (the number and its newline), or the server gone.
  for i in $(seq 300); do
    [ "$(wc -l < "$number_file")" -ge 1 ] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
  done
  display=:$(head -n 1 "$number_file")
  rm -f "$number_file"
  if [ "$display" = : ]; then
    failure="Xvfb wrote no display number: $(tail -n 3 "$log" | tr '\n' ' ')"
    return 1
  fi
  for i in $(seq 300); do
    xdpyinfo -display "$display" >/dev/null 2>&1 && return 0
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
  done
  failure="Xvfb on $display took no connection: $(tail -n 3 "$log" | tr '\n' ' ')"
  return 1
}

stop_xvfb() {
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
}

# One desktop run: $1 the SDL (classic or compat), $2 the ratio; prints its
# figures. A try that gave none (its X server, or the game in it, failed
# under load) is made again, up to three times, each saying why on stderr;
# false when all three failed.
desktop_run() {
  local attempt
  for attempt in 1 2 3; do
    desktop_try "$@" && return
    echo "passrate: $1 at ratio $2 gave no figures (try $attempt of 3): $failure" >&2
  done
  return 1
}

desktop_try() {
  local runtime=$1 ratio=$2 result=$out/desktop/passrate.out game
  local env_args=(SDL_AUDIODRIVER=dummy "LD_PRELOAD=$out/desktop/sleepcount.so"
                  "VOLAMO_BENCH_SECONDS=$seconds" "VOLAMO_BENCH_OUT=$result")
  if [ "$runtime" = compat ]; then
    env_args+=("LD_LIBRARY_PATH=$compat_dir")
    [ "$ratio" = 1 ] || env_args+=("SDL12COMPAT_WINDOW_SCALING=$ratio" SDL12COMPAT_SCALE_METHOD=nearest)
  fi
  rm -f "$result"
  start_xvfb "$out/desktop/xvfb.log" || { stop_xvfb; return 1; }
  (cd "$top/assets" && exec env DISPLAY="$display" "${env_args[@]}" "$out/desktop/volamo") \
    2>"$out/desktop/game.log" &
  game=$!
  while [ ! -s "$result" ] && kill -0 "$game" 2>/dev/null; do sleep 0.2; done
  kill -TERM "$game" 2>/dev/null || true
  wait "$game" 2>/dev/null || true
  stop_xvfb
  if [ ! -s "$result" ]; then
    failure="the game on $display wrote none: $(tail -n 3 "$out/desktop/game.log" | tr '\n' ' ')"
    return 1
  fi
  cat "$result"
}

# "passes play_seconds cpu_seconds wall_seconds" lines on stdin: passes a
# second of play and CPU per cent of the wall time, over all of them.
summary() {
  awk '{ p += $1; s += $2; c += $3; w += $4; n++ } END { if (n && s > 0 && w > 0) printf "%.1f %.1f %d\n", p / s, 100 * c / w, n; else print "none" }'
}

# One figure: $1 the row (classic, compat, or a browser's name), $2 the ratio;
# prints "rate cpu runs" over the runs that gave figures, or "none". A run
# that gave none has said so on stderr; the table marks the figure.
figure() {
  local row=$1 ratio=$2
  for _ in $(seq "$runs"); do
    case $row in
      classic|compat) desktop_run "$row" "$ratio" || true ;;
      *) node "$here/passrate.mjs" "$out" "$seconds" "$ratio" "$row" ||
           echo "passrate: $row at ratio $ratio gave no figures (the page's run failed)" >&2 ;;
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
# A figure over fewer runs than asked is marked "[k/N]"; one over none is
# "no figure", and the benchmark then ends with status 1 after the table.
short=()
for row in "${rows[@]}"; do
  printf '%-26s' "$(label "$row")"
  for c in "${columns[@]}"; do
    read -r rate cpu n <<<"${result[$row,$c]}"
    if [ "$rate" = none ]; then
      printf ' %17s' "no figure"
      short+=("$(label "$row"), ratio ${c/,/, }: no run gave figures")
    elif [ "$n" -lt "$runs" ]; then
      printf ' %17s' "$rate ($cpu %) [$n/$runs]"
      short+=("$(label "$row"), ratio ${c/,/, }: $n of $runs runs gave figures")
    else
      printf ' %17s' "$rate ($cpu %)"
    fi
  done
  echo
done
for row in $browsers; do
  printf '%-26s' "$row / classic"
  verdict=met
  for c in "${columns[@]}"; do
    read -r page _ <<<"${result[$row,$c]}"
    read -r classic _ <<<"${result[classic,$c]}"
    if [ "$page" = none ] || [ "$classic" = none ]; then
      printf ' %17s' "-"
      verdict="NOT KNOWN (a figure is missing)"
      continue
    fi
    ratio=$(awk -v p="$page" -v c="$classic" 'BEGIN { printf "%.2f", p / c }')
    awk -v r="$ratio" 'BEGIN { exit !(r >= 0.9 && r <= 1.1) }' || [ "$verdict" != met ] || verdict=MISSED
    printf ' %17s' "$ratio"
  done
  echo "   goal: within 10 % of classic SDL in every column: $verdict"
done
if [ ${#short[@]} -gt 0 ]; then
  printf 'passrate: %s\n' "${short[@]}" >&2
  for s in "${short[@]}"; do [[ $s == *"no run gave figures" ]] && exit 1; done
fi
