#!/usr/bin/env bash
# One gamepad, shared as the handheld is. On sdl12-compat its D-pad and left
# stick move the left bat, and its right stick and Y (up) and A (down) the
# right bat; Start ends the game with status 0. On classic SDL only what
# every pad has in common counts: hat 0 and axis 1 move the left bat.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/pads_lib.sh"
e2e_init pads_shared "$@"
pads_init

start_pads_game 1
press_moves_release_stops $LEFT_BAT_X down "axis 0 $AXIS_LEFT_Y 32767" "axis 0 $AXIS_LEFT_Y 0"
press_moves_release_stops $LEFT_BAT_X up "dpad 0 up" "dpad 0 centre"
if ((CONTROLLER)); then
  press_moves_release_stops $RIGHT_BAT_X up "button 0 $BUTTON_Y 1" "button 0 $BUTTON_Y 0"
  press_moves_release_stops $RIGHT_BAT_X down "button 0 $BUTTON_A 1" "button 0 $BUTTON_A 0"
  press_moves_release_stops $RIGHT_BAT_X up "axis 0 $AXIS_RIGHT_Y -20000" "axis 0 $AXIS_RIGHT_Y 0"
  wait_bat_settled $RIGHT_BAT_X
  right=$SETTLED_TOP
  pad axis 0 $AXIS_RIGHT_Y $((DEAD_ZONE - 500))
  sleep 0.3
  assert_bat_rests_at $RIGHT_BAT_X "$right"
  tap 0 $BUTTON_GUIDE
  start_ends_the_game 0
else
  # A raw pad's other axes and buttons have no known meaning.
  pad axis 0 $AXIS_RIGHT_Y 32767
  tap 0 $BUTTON_Y
  tap 0 $BUTTON_A
  sleep 0.3
  assert_bat_rests_at $RIGHT_BAT_X "$BAT_START_Y"
  quit_with_escape
fi
note "pass"
