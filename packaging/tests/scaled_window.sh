#!/bin/bash
# The installed launcher in a real X window: on sdl12-compat the game's
# window is 960x720, every pixel a sharp 3x3 square, and its first picture
# reduced by 3 (nearest sampling) shows the board and both bats exactly as the
# 320x240 window on classic SDL does. The X server has no GLX, so the scaled
# window must come without OpenGL.
#
# Usage: scaled_window.sh CMAKE BUILD_DIR SCREEN_CHECK ASSETS_DIR SDL12COMPAT_DIR
# The tree is installed into a temporary prefix and moved before it is run.
# On failure the screenshots are kept and their folder printed.
set -euo pipefail

[[ $# -eq 5 ]] || { echo "usage: $0 CMAKE BUILD_DIR SCREEN_CHECK ASSETS_DIR SDL12COMPAT_DIR" >&2; exit 2; }
CMAKE=$1 BUILD=$2 CHECK=$3 ASSETS=$4 COMPAT=$5
readonly SCALE=3 W=320 H=240
readonly BAT_AT=(40,110 280,110)  # both bats' top-left corners before anyone moves

fail() { echo "FAIL: $*" >&2; exit 1; }
note() { echo "--- $*"; }

[[ -e $COMPAT/libSDL-1.2.so.0 ]] || fail "sdl12-compat is not installed ($COMPAT/libSDL-1.2.so.0)"
for tool in Xvfb xdotool xwininfo; do command -v "$tool" >/dev/null || fail "$tool is not installed"; done
CONVERT=/usr/bin/convert IMPORT=/usr/bin/import
[[ -x $CONVERT && -x $IMPORT ]] || fail "ImageMagick (convert, import) is not installed"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/volamo-scaled.XXXXXX")
XVFB_PID="" GAME_PID=""
cleanup() {
  local status=$?
  set +e
  [[ -n $GAME_PID ]] && { kill -KILL "$GAME_PID"; wait "$GAME_PID"; } 2>/dev/null
  [[ -n $XVFB_PID ]] && { kill -TERM "$XVFB_PID"; wait "$XVFB_PID"; } 2>/dev/null
  if [[ $status -eq 0 && -z ${KEEP:-} ]]; then
    rm -rf "$WORK"
  else
    for f in "$WORK"/*.ppm; do [[ -f $f ]] && "$CONVERT" "$f" "${f%.ppm}.png" && rm -f "$f"; done
    for f in "$WORK"/*.err; do [[ -s $f ]] && { echo "--- $f"; tail -n 20 "$f"; }; done >&2
    echo "Screenshots and logs: $WORK" >&2
  fi
  exit "$status"
}
trap cleanup EXIT

# Polls "$@" every 50 ms for up to $1 seconds; false when it never succeeds.
poll() {
  local seconds=$1 i
  shift
  for ((i = 0; i < seconds * 20; ++i)); do
    "$@" && return 0
    sleep 0.05
  done
  return 1
}
wait_for() {
  local seconds=$1 what=$2
  shift 2
  poll "$seconds" "$@" || fail "timed out after ${seconds}s waiting for $what"
}

"$CMAKE" --install "$BUILD" --prefix "$WORK/staged" --component game >"$WORK/install.log" ||
  fail "cmake --install failed: $(cat "$WORK/install.log")"
mv "$WORK/staged" "$WORK/moved"
LAUNCHER=$WORK/moved/bin/volamo
[[ -x $LAUNCHER ]] || fail "no launcher at $LAUNCHER"

for f in ball bat; do "$CONVERT" "$ASSETS/$f.bmp" -depth 8 "ppm:$WORK/$f.ppm"; done

Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp -extension GLX 9>"$WORK/display" 2>"$WORK/xvfb.err" &
XVFB_PID=$!
xvfb_ready() { kill -0 "$XVFB_PID" 2>/dev/null || fail "Xvfb exited"; [[ -s $WORK/display ]]; }
wait_for 30 "Xvfb" xvfb_ready
export DISPLAY=:$(head -n 1 "$WORK/display")
# Only the launcher chooses SDL's settings here.
unset SDL_VIDEODRIVER SDL_AUDIODRIVER SDL_RENDER_DRIVER SDL_RENDER_SCALE_QUALITY VOLAMO_SCALE \
  SDL12COMPAT_WINDOW_SCALING SDL12COMPAT_SCALE_METHOD SDL12COMPAT_OPENGL_SCALING LD_LIBRARY_PATH
note "Xvfb on $DISPLAY"

# Running, and not a zombie waiting to be reaped.
game_alive() {
  local stat
  { read -r stat <"/proc/$GAME_PID/stat"; } 2>/dev/null || return 1
  stat=${stat##*) }
  [[ ${stat%% *} != Z ]]
}
window_up() {
  game_alive || fail "the game ended before showing its window: $(tail -n 3 "$WORK/$RUN.err")"
  WIN=$(xdotool search --onlyvisible --name '^Volamo$' 2>/dev/null | head -n 1) && [[ -n $WIN ]]
}
gone() { ! game_alive; }
# A screenshot of the window ($RUN.ppm) and the same reduced to the game's
# 320x240 with nearest sampling ($RUN-320.ppm); true once the game has
# drawn a frame, that is once the whole ball is seen in it.
drawn() {
  "$IMPORT" -window "$WIN" -depth 8 "ppm:$WORK/$RUN.ppm" 2>>"$WORK/$RUN.err" || return 1
  "$CONVERT" "$WORK/$RUN.ppm" -sample "${W}x${H}" -depth 8 "ppm:$WORK/$RUN-320.ppm" || return 1
  "$CHECK" ball "$WORK/$RUN-320.ppm" "$WORK/ball.ppm" >/dev/null
}

# Runs the launcher with the given environment, checks the window's size,
# keeps its first drawn picture as $RUN.ppm (and, reduced, $RUN-320.ppm),
# then ends the game with Escape (Start) and demands exit status 0.
run_launcher() {
  RUN=$1
  local size=$2
  shift 2
  env "$@" "$LAUNCHER" >"$WORK/$RUN.out" 2>"$WORK/$RUN.err" &
  GAME_PID=$!
  wait_for 20 "the $RUN window" window_up
  local geometry
  geometry=$(xwininfo -id "$WIN" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}')
  [[ $geometry == "$size" ]] || fail "$RUN: the window is $geometry, not $size"
  note "$RUN: window $WIN is $geometry"
  if ! poll 20 drawn; then
    # Say why the ball was never seen: a blurred picture is the likely cause.
    [[ -f $WORK/$RUN.ppm ]] && "$CHECK" sharp "$WORK/$RUN.ppm" "$(( ${size%x*} / W ))" >&2
    fail "$RUN: no screenshot in 20s showed the whole ball exactly"
  fi
  xdotool windowfocus --sync "$WIN" 2>/dev/null || xdotool windowfocus "$WIN"
  xdotool key Escape
  wait_for 20 "the $RUN game to end after Escape" gone
  local status=0
  wait "$GAME_PID" || status=$?
  GAME_PID=""
  [[ $status -eq 0 ]] || fail "$RUN: the game exited with status $status after Escape"
  grep -q '^volamo:' "$WORK/$RUN.err" && fail "$RUN: $(grep '^volamo:' "$WORK/$RUN.err")"
  note "$RUN: ended with status 0"
}

run_launcher classic "${W}x${H}" VOLAMO_SDL12COMPAT_DIR=
run_launcher scaled "$((W * SCALE))x$((H * SCALE))" VOLAMO_SDL12COMPAT_DIR="$COMPAT"

"$CHECK" sharp "$WORK/scaled.ppm" "$SCALE" || fail "the scaled window's pixels are not sharp ${SCALE}x${SCALE} squares"
"$CHECK" same "$WORK/classic-320.ppm" "$WORK/scaled-320.ppm" "$WORK/ball.ppm" "$WORK/bat.ppm" "${BAT_AT[@]}" ||
  fail "the scaled window, reduced by $SCALE, does not show what the 320x240 window shows"
note "scaled by $SCALE with sharp pixels; board and bats match the 320x240 window"
