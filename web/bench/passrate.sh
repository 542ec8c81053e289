#!/bin/bash
# The game's pass rate and CPU use, in the browser against the desktop:
#   bash web/bench/passrate.sh [BUILD] [SECONDS] [RUNS]
# after `make web` (BUILD, default build-web). Builds the desktop game in
# BUILD/desktop, runs it under its own Xvfb on classic SDL 1.2 and on
# sdl12-compat with web/bench/flipcount.c preloaded, then the page in
# headless chromium (passrate.mjs); each for SECONDS (default 10) from its
# first frame, RUNS times (default 3). No input: the same serves and points,
# with their 2-second pauses, fall in the same window everywhere.
# A benchmark, not a test: its figures depend on the machine and its load.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$(dirname "$here")")
out=$(cd "${1:-$top/build-web}" && pwd)
seconds=${2:-10}
runs=${3:-3}
compat_dir=/usr/lib/x86_64-linux-gnu/sdl12-compat

cmake -S "$top" -B "$out/desktop" -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$out/desktop" -j "${JOBS:-4}" --target volamo >/dev/null
gcc -O2 -shared -fPIC -Wall -Wextra -Werror -o "$out/desktop/flipcount.so" "$here/flipcount.c" -ldl

# One desktop run on the SDL in $1 (empty: classic); prints its figures.
desktop_run() {
  local lib=$1 result=$out/desktop/passrate.out display_file xvfb display game
  rm -f "$result"
  display_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
  xvfb=$!
  while [ ! -s "$display_file" ]; do sleep 0.1; done
  display=:$(cat "$display_file")
  rm -f "$display_file"
  (cd "$top/assets" && DISPLAY=$display SDL_AUDIODRIVER=dummy LD_LIBRARY_PATH=$lib \
     LD_PRELOAD=$out/desktop/flipcount.so VOLAMO_BENCH_SECONDS=$seconds VOLAMO_BENCH_OUT=$result \
     exec "$out/desktop/volamo") &
  game=$!
  while [ ! -s "$result" ] && kill -0 "$game" 2>/dev/null; do sleep 0.2; done
  kill -TERM "$game" 2>/dev/null || true
  wait "$game" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  cat "$result"
}

# "passes seconds cpu" lines on stdin: passes per second and CPU per cent.
summary() {
  awk '{ p += $1; s += $2; c += $3; n++ }
       END { printf "%8.1f passes/s %6.1f %% CPU  (%d runs)\n", p / s, 100 * c / s, n }'
}

echo "window: ${seconds} s from the first frame, no input; ${runs} runs each"
printf '%-34s' "desktop, classic SDL 1.2:"
for _ in $(seq "$runs"); do desktop_run ""; done | summary
printf '%-34s' "desktop, sdl12-compat:"
for _ in $(seq "$runs"); do desktop_run "$compat_dir"; done | summary
printf '%-34s' "browser (headless chromium):"
for _ in $(seq "$runs"); do node "$here/passrate.mjs" "$out" "$seconds"; done | summary
