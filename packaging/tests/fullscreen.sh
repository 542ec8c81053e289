#!/usr/bin/env bash
# shellcheck disable=SC2034 # WAIT_DETAIL and E2E_SCREEN are read by lib.sh
# Fullscreen as a player meets it: the build tree's launcher (what `make
# play` starts) in a private Xvfb with openbox managing its windows.
#
#   compat   F11 and Alt+Enter each make the 960x720 window the whole
#            screen, showing the 320x240 picture as large as fits with its
#            aspect kept (on 1280x1024, 4 times, with black bars above and
#            below; on 1600x960, 4 times with bars left and right), every
#            pixel a sharp square; pressed again they give back the 960x720
#            window.
#            Alt+Enter never ends the game; Return alone does, with status 0.
#            --fullscreen starts fullscreen, and F11 then gives the window.
#   classic  the same keys and --fullscreen change nothing: the window stays
#            320x240 and unmanaged by fullscreen, the X screen keeps its
#            size (classic SDL would switch the monitor's video mode).
#
# The picture is checked pixel for pixel against the assets in every state.
#
# Usage: fullscreen.sh compat|classic SCREEN BUILD_DIR VOLAMO ASSETS_DIR FRAME_PROBE WM_CLOSE
# (SCREEN: the X screen's WxH, on which the whole picture is a whole number
# of times larger; the last four as the scripts in tests/e2e take them).
set -euo pipefail

[[ $# -eq 7 && ($1 == compat || $1 == classic) && $2 =~ ^([0-9]+)x([0-9]+)$ ]] ||
  { echo "usage: $0 compat|classic WxH BUILD_DIR VOLAMO ASSETS FRAME_PROBE WM_CLOSE" >&2; exit 2; }
RUNTIME=$1 BUILD=$3
readonly SCREEN_PIXELS_W=${BASH_REMATCH[1]} SCREEN_PIXELS_H=${BASH_REMATCH[2]}
shift 3
E2E_SCREEN=${SCREEN_PIXELS_W}x${SCREEN_PIXELS_H}x24
source "$(dirname "${BASH_SOURCE[0]}")/../../tests/e2e/lib.sh"
e2e_init "fullscreen-$RUNTIME-${SCREEN_PIXELS_W}x$SCREEN_PIXELS_H" "$@"
start_openbox

LAUNCHER=$BUILD/packaging/volamo
[[ -x $LAUNCHER ]] || fail "no launcher at $LAUNCHER"
readonly WINDOW_FACTOR=3
# The whole screen: the largest whole 4:3 picture that fits, centred.
readonly FULL_FACTOR=$(((SCREEN_PIXELS_W / SCREEN_W) < (SCREEN_PIXELS_H / SCREEN_H) ? \
  (SCREEN_PIXELS_W / SCREEN_W) : (SCREEN_PIXELS_H / SCREEN_H)))
readonly FULL_X=$(((SCREEN_PIXELS_W - SCREEN_W * FULL_FACTOR) / 2))
readonly FULL_Y=$(((SCREEN_PIXELS_H - SCREEN_H * FULL_FACTOR) / 2))
BLACK=$E2E_DIR/black.ppm
"$CONVERT" -size "${SCREEN_PIXELS_W}x$SCREEN_PIXELS_H" xc:black -depth 8 "ppm:$BLACK"
SCREEN_BEFORE=$(xdpyinfo | grep 'dimensions:')
note "X screen: ${SCREEN_BEFORE#*dimensions:}"

fullscreen_state() {
  xprop -id "$WIN" -notype _NET_WM_STATE 2>/dev/null | grep -q '_NET_WM_STATE_FULLSCREEN'
}

# True when FRAME is exactly the game's scene with the bats where they
# started, whatever the scores and wherever the ball.
start_scene_shown() {
  find_ball || { WAIT_DETAIL="no whole ball in the picture"; return 1; }
  local left right
  for left in 0 1 2 3 4 5 6 7 8 9; do score_is "$LEFT_SCORE_X" "$left" && break; done
  for right in 0 1 2 3 4 5 6 7 8 9; do score_is "$RIGHT_SCORE_X" "$right" && break; done
  scene_is "$left" "$right" "$BALL_X" "$BALL_Y" "$BAT_START_Y" "$BAT_START_Y" ||
    { WAIT_DETAIL="$PROBE_OUT pixels differ from the scene (ball at $BALL_X,$BALL_Y)"; return 1; }
}

# The window at $1 times the picture, not fullscreen, showing the scene
# (sharp when scaled).
windowed_at() {
  PICTURE_X=0 PICTURE_Y=0 PICTURE_SCALE=$1
  local size
  size=$(window_size "$WIN")
  [[ $size == "$((SCREEN_W * $1))x$((SCREEN_H * $1))" ]] || { WAIT_DETAIL="window $size"; return 1; }
  ! fullscreen_state || { WAIT_DETAIL="window manager still has it fullscreen"; return 1; }
  grab
  start_scene_shown || return 1
  ((PICTURE_SCALE == 1)) || picture_sharp || { WAIT_DETAIL="$PROBE_OUT pixels not sharp"; return 1; }
}

# The window is the whole screen, fullscreen for the window manager, the
# picture centred with black bars and every pixel a sharp square.
fullscreen_shown() {
  PICTURE_X=$FULL_X PICTURE_Y=$FULL_Y PICTURE_SCALE=$FULL_FACTOR
  local size
  size=$(window_size "$WIN")
  [[ $size == "${SCREEN_PIXELS_W}x$SCREEN_PIXELS_H" ]] || { WAIT_DETAIL="window $size"; return 1; }
  fullscreen_state || { WAIT_DETAIL="window manager does not have it fullscreen"; return 1; }
  grab
  local bars=() bar
  ((FULL_Y == 0)) || bars+=("0,0,$SCREEN_PIXELS_W,$FULL_Y"
    "0,$((FULL_Y + SCREEN_H * FULL_FACTOR)),$SCREEN_PIXELS_W,$FULL_Y")
  ((FULL_X == 0)) || bars+=("0,0,$FULL_X,$SCREEN_PIXELS_H"
    "$((FULL_X + SCREEN_W * FULL_FACTOR)),0,$FULL_X,$SCREEN_PIXELS_H")
  ((${#bars[@]} > 0)) || fail "a ${SCREEN_PIXELS_W}x$SCREEN_PIXELS_H screen leaves no bars to check"
  for bar in "${bars[@]}"; do
    probe diff "$WINDOW_FRAME" "$BLACK" -r "$bar" ||
      { WAIT_DETAIL="$PROBE_OUT pixels not black in the bar $bar"; return 1; }
  done
  start_scene_shown || return 1
  picture_sharp || { WAIT_DETAIL="$PROBE_OUT pixels not sharp"; return 1; }
}

# Saves the current screenshot of the whole window under a name.
keep_window() {
  cp "$WINDOW_FRAME" "$E2E_DIR/shown-$1.ppm"
}

screen_unchanged() {
  local now
  now=$(xdpyinfo | grep 'dimensions:')
  [[ $now == "$SCREEN_BEFORE" ]] || fail "the X screen changed: ${now#*dimensions:}, was ${SCREEN_BEFORE#*dimensions:}"
}

WINDOWED_SIZE=$((SCREEN_W * WINDOW_FACTOR))x$((SCREEN_H * WINDOW_FACTOR))
if [[ $RUNTIME == compat ]]; then
  PICTURE_SCALE=$WINDOW_FACTOR
  start_launcher
  find_window
  wait_for 20 "the ${WINDOWED_SIZE} window showing the scene" windowed_at $WINDOW_FACTOR
  keep_window window
  focus_window
  for keys in F11 alt+Return; do
    xdotool key "$keys"
    wait_for 20 "$keys to make the game fullscreen with bars" fullscreen_shown
    keep_window "fullscreen-$keys"
    note "$keys: fullscreen ${SCREEN_PIXELS_W}x$SCREEN_PIXELS_H, picture ${FULL_FACTOR}x at $FULL_X,$FULL_Y, black bars"
    xdotool key "$keys"
    wait_for 20 "$keys again to give back the $WINDOWED_SIZE window" windowed_at $WINDOW_FACTOR
    note "$keys again: back to the $WINDOWED_SIZE window"
  done
  # Return alone is Start; Alt+Enter above did not end the game.
  xdotool key Return
  wait_game_exit 20
  ((GAME_STATUS == 0)) || fail "Return ended the game with status $GAME_STATUS, expected 0"
  assert_no_startup_error

  LAUNCHER_ARGS=(--fullscreen)
  start_launcher
  PICTURE_X=$FULL_X PICTURE_Y=$FULL_Y PICTURE_SCALE=$FULL_FACTOR
  find_window
  wait_for 20 "--fullscreen to start the game fullscreen" fullscreen_shown
  keep_window started-fullscreen
  note "--fullscreen: the game starts fullscreen"
  focus_window
  xdotool key F11
  wait_for 20 "F11 to give the $WINDOWED_SIZE window after --fullscreen" windowed_at $WINDOW_FACTOR
  note "F11 after --fullscreen: the $WINDOWED_SIZE window"
  xdotool key Escape
  wait_game_exit 20
  ((GAME_STATUS == 0)) || fail "Escape ended the game with status $GAME_STATUS, expected 0"
  screen_unchanged
  note "pass"
  exit 0
fi

# Classic SDL: nothing is asked of it. A bat moved after the keys shows that
# the game has taken them (one event per pass, in order).
not_fullscreen() {
  local size
  size=$(window_size "$WIN")
  [[ $size == "${SCREEN_W}x$SCREEN_H" ]] || fail "$1: the window is $size, not ${SCREEN_W}x$SCREEN_H"
  ! fullscreen_state || fail "$1: the window manager has the window fullscreen"
  screen_unchanged
}

start_launcher VOLAMO_SDL12COMPAT_DIR=
find_window
wait_for 20 "the ${SCREEN_W}x$SCREEN_H window showing the scene" windowed_at 1
focus_window
# Each key on its own, so that two toggles cannot cancel out; the bat moves
# down after the first and up after the second, seen in the same window.
left_moved() {
  grab && bat_top "$LEFT_BAT_X" && ((BAT_TOP * $2 > ($1 + 5 * $2) * $2))
}
bat_rest=$BAT_START_Y direction=1
for keys in F11 alt+Return; do
  xdotool key "$keys"
  move_key=s
  ((direction > 0)) || move_key=w
  key_down $move_key
  wait_for 15 "the left bat to move with $move_key held after $keys, in the same window" \
    left_moved "$bat_rest" "$direction"
  key_up $move_key
  wait_bat_settled "$LEFT_BAT_X"
  bat_rest=$SETTLED_TOP direction=$((-direction))
  not_fullscreen "$keys"
  keep_frame "classic-after-$keys"
  note "classic: $keys changed nothing, the game went on (left bat now at $bat_rest)"
done
xdotool key Return
wait_game_exit 20
((GAME_STATUS == 0)) || fail "Return ended the game with status $GAME_STATUS, expected 0"

LAUNCHER_ARGS=(--fullscreen)
start_launcher VOLAMO_SDL12COMPAT_DIR=
find_window
# Drawn frames come from passes, each of which has polled the window layer.
wait_for 20 "the ${SCREEN_W}x$SCREEN_H window showing the scene" windowed_at 1
not_fullscreen "--fullscreen"
note "classic: --fullscreen changed nothing"
focus_window
xdotool key Escape
wait_game_exit 20
((GAME_STATUS == 0)) || fail "Escape ended the game with status $GAME_STATUS, expected 0"
note "pass"
