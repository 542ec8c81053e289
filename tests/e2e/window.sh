#!/usr/bin/env bash
# The game in a real X11 window: its names and size, the whole picture at the
# start compared with the assets, the bats following the keys within the
# screen, and Escape ending the game with status 0.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init window "$@"

start_game
find_window

# Window and icon title, exactly. sdl12-compat drops the icon title that
# SDL_WM_SetCaption is given (SDL 2 has none), so there only the window title
# can be checked.
title_props=(WM_NAME WM_ICON_NAME)
if [[ -n $SDL12_COMPAT_DIR ]]; then
  title_props=(WM_NAME)
  note "sdl12-compat: the icon title (WM_ICON_NAME) is not checked, it never sets one"
fi
for prop in "${title_props[@]}"; do
  line=$(xprop -id "$WIN" -notype "$prop")
  [[ $line == "$prop = \"Volamo\"" ]] || fail "expected $prop = \"Volamo\", the window has: $line"
done
geometry=$(xwininfo -id "$WIN")
if ! { grep -q "Width: $SCREEN_W\$" <<<"$geometry" && grep -q "Height: $SCREEN_H\$" <<<"$geometry"; }; then
  fail "the window is not ${SCREEN_W}x$SCREEN_H: $(grep -E 'Width|Height' <<<"$geometry" | tr -s ' \n' ' ')"
fi

# The whole picture, pixel for pixel: the board, both scores, the ball
# wherever it is and both bats where they start. Scores depend on how long
# the start took: with no input the ball goes out on the right first, then
# on the left.
start_scene() {
  grab
  find_ball || return 1
  local scores
  for scores in "0 0" "1 0" "1 1"; do
    # shellcheck disable=SC2086 # two words on purpose
    scene_is $scores "$BALL_X" "$BALL_Y" "$BAT_START_Y" "$BAT_START_Y" && return 0
  done
  WAIT_DETAIL="ball at $BALL_X,$BALL_Y; $PROBE_OUT"
  return 1
}
wait_for 15 "a frame showing exactly the board, the scores, the ball and both bats at y=$BAT_START_Y" start_scene
keep_frame start
note "start scene matches, ball at $BALL_X,$BALL_Y"

focus_window

# S lowers the left bat; it stops when S is released.
key_down s
left_moved_down() { grab && bat_top $LEFT_BAT_X && ((BAT_TOP > BAT_START_Y + 5)); }
wait_for 15 "the left bat to move down while S is held" left_moved_down
key_up s
keep_frame left-bat-lowered
wait_bat_settled $LEFT_BAT_X
stopped=$SETTLED_TOP
note "left bat lowered to $stopped and stopped after release"
((stopped > BAT_START_Y && stopped < BAT_LOWEST)) || fail "left bat at $stopped after a short hold"

# Held down, it stops with its last row on the screen's second-to-last row.
key_down s
left_at_bottom() { grab && bat_top $LEFT_BAT_X && ((BAT_TOP >= BAT_LOWEST)); }
wait_for 15 "the left bat to reach the bottom while S is held" left_at_bottom
wait_bat_settled $LEFT_BAT_X
((SETTLED_TOP == BAT_LOWEST)) || fail "left bat rests at $SETTLED_TOP while held down, expected $BAT_LOWEST"
keep_frame left-bat-bottom
key_up s
note "left bat stops at its lowest position $BAT_LOWEST"

# W raises it again.
key_down w
left_moved_up() { grab && bat_top $LEFT_BAT_X && ((BAT_TOP < BAT_LOWEST - 5)); }
wait_for 15 "the left bat to move up while W is held" left_moved_up
key_up w
wait_bat_settled $LEFT_BAT_X
left_top=$SETTLED_TOP
note "W raised the left bat to $left_top"

# Up raises the right bat; the left one stays where it is.
key_down Up
right_moved_up() { grab && bat_top $RIGHT_BAT_X && ((BAT_TOP < BAT_START_Y - 5)); }
wait_for 15 "the right bat to move up while Up is held" right_moved_up
key_up Up
wait_bat_settled $RIGHT_BAT_X
right_top=$SETTLED_TOP
bat_top $LEFT_BAT_X
((BAT_TOP == left_top)) || fail "the left bat moved from $left_top to $BAT_TOP while Up was held"
note "Up raised the right bat to $right_top"

# The picture is still exact with the bats in their new places.
moved_scene() {
  grab
  find_ball || return 1
  local scores
  for scores in "0 0" "1 0" "1 1" "1 2" "2 1" "2 2"; do
    # shellcheck disable=SC2086
    scene_is $scores "$BALL_X" "$BALL_Y" "$right_top" "$left_top" && return 0
  done
  WAIT_DETAIL="ball at $BALL_X,$BALL_Y; $PROBE_OUT"
  return 1
}
wait_for 15 "an exact frame with the bats at $right_top (right) and $left_top (left)" moved_scene
keep_frame moved

xdotool key Escape
wait_game_exit 15
((GAME_STATUS == 0)) || fail "Escape ended the game with status $GAME_STATUS, expected 0"
assert_no_startup_error
note "pass"
