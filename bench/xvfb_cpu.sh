#!/usr/bin/env bash
# What the game costs in a real X11 window: CPU share of one core, updates
# and passes a second.
#   bench/xvfb_cpu.sh BUILD_DIR [SECONDS]
# BUILD_DIR holds an optimised build of bench/ (real_game, update_counter.so).
# For each runtime (classic SDL 1.2 in its 320x240 window; sdl12-compat in a
# window scaled 3 times, as the launcher starts it), each drawing (what
# changed; --whole: the full redraw) and each input, the game runs in a
# private Xvfb (1024x768x24) for 3 s to settle, then SECONDS (default 30) are
# measured. Input "held": Down is held the whole time (the right bat goes
# down to its limit and stays there; the ball plays on). Input "moving":
# Down and Up are held in turns, 1.5 s each (the bat crosses the screen in
# a second or two), so the bat moves most of the time. The CPU
# share is the game's user and system time (/proc/PID/stat) over the wall
# time; the counts come from update_counter.so, preloaded. A benchmark, not
# a test: the figures depend on the machine and its load.
set -euo pipefail

build=${1:?usage: bench/xvfb_cpu.sh BUILD_DIR [SECONDS]}
seconds=${2:-30}
bin=$(realpath "$build/bench")
assets=$(realpath "$(dirname "$0")/../assets")
compat_dir=/usr/lib/x86_64-linux-gnu/sdl12-compat
for f in real_game update_counter.so; do
  [ -e "$bin/$f" ] || { echo "xvfb_cpu: $bin/$f is missing" >&2; exit 1; }
done
for tool in Xvfb xdotool xwininfo; do
  command -v "$tool" >/dev/null || { echo "xvfb_cpu: $tool is missing" >&2; exit 1; }
done
work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 9 -screen 0 1024x768x24 -nolisten tcp -noreset 9>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 200); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=:$(head -n 1 "$work/display")
clk=$(getconf CLK_TCK)

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

runtimes="classic"
[ -e "$compat_dir/libSDL-1.2.so.0" ] && runtimes="classic compat"
printf '%-8s %-8s %-7s %8s %10s %10s\n' runtime drawing input "cpu %" "updates/s" "passes/s"
for input in held moving; do
for runtime in $runtimes; do
  for drawing in changes whole; do
    env_args=(SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "LD_PRELOAD=$bin/update_counter.so"
              "VOLAMO_BENCH_COUNTS=$work/counts")
    [ "$runtime" = compat ] && env_args+=("LD_LIBRARY_PATH=$compat_dir" SDL12COMPAT_WINDOW_SCALING=3
                                         SDL12COMPAT_SCALE_METHOD=nearest)
    args=()
    [ "$drawing" = whole ] && args=(--whole)
    rm -f "$work/counts"
    (cd "$assets" && exec env "${env_args[@]}" "$bin/real_game" "${args[@]}") >"$work/game.log" 2>&1 &
    pid=$!
    win=""
    for _ in $(seq 200); do
      win=$(xdotool search --name '^Volamo$' 2>/dev/null | head -n 1) && [ -n "$win" ] && break
      sleep 0.05
    done
    [ -n "$win" ] || { echo "xvfb_cpu: no game window ($runtime, $drawing)" >&2; exit 1; }
    xdotool windowfocus --sync "$win" 2>/dev/null || true
    sleep 3
    start_ticks=$(cpu_ticks "$pid")
    start_ms=$(($(date +%s%N) / 1000000))
    end_ms=$((start_ms + seconds * 1000))
    key=Down
    while [ "$(($(date +%s%N) / 1000000))" -lt "$end_ms" ]; do
      xdotool keydown "$key"
      if [ "$input" = held ]; then
        sleep "$seconds"
      else
        sleep 1.5
      fi
      xdotool keyup "$key"
      [ "$key" = Down ] && key=Up || key=Down
    done
    stop_ticks=$(cpu_ticks "$pid")
    stop_ms=$(($(date +%s%N) / 1000000))
    # Counts are written at exit, so they cover the settling time too: the
    # rates below are over the whole run.
    run_start=$(awk '{ print $22 }' "/proc/$pid/stat")
    xdotool key Escape
    wait "$pid" || { echo "xvfb_cpu: the game failed ($runtime, $drawing): $(cat "$work/game.log")" >&2; exit 1; }
    uptime_ticks=$(awk -v c="$clk" '{ printf "%d", $1 * c }' /proc/uptime)
    run_s=$(awk -v u="$uptime_ticks" -v s="$run_start" -v c="$clk" 'BEGIN { printf "%.2f", (u - s) / c }')
    read -r flips updates passes <"$work/counts"
    awk -v r="$runtime" -v d="$drawing" -v t=$((stop_ticks - start_ticks)) -v c="$clk" \
        -v ms=$((stop_ms - start_ms)) -v f="$flips" -v u="$updates" -v p="$passes" -v s="$run_s" \
      -v i="$input" \
      'BEGIN { printf "%-8s %-8s %-7s %8.1f %10.1f %10.1f\n", r, d, i, 100 * t / c / (ms / 1000), (f + u) / s, p / s }'
  done
done
done
