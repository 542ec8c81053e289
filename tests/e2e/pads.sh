#!/usr/bin/env bash
# Two gamepads: pad 0 moves the left bat and pad 1 the right one, each with
# its D-pad and its left stick past the dead zone; no other button does
# anything, Guide included, and on sdl12-compat Start on a pad ends the game
# with status 0. On classic SDL a pad's button numbers are its own, so no
# pad button does anything there; the keyboard ends the game.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/pads_lib.sh"
e2e_init pads "$@"
pads_init

start_pads_game 2
press_moves_release_stops $LEFT_BAT_X down "dpad 0 down" "dpad 0 centre"
press_moves_release_stops $LEFT_BAT_X up "axis 0 $AXIS_LEFT_Y -32768" "axis 0 $AXIS_LEFT_Y 0"
press_moves_release_stops $RIGHT_BAT_X up "dpad 1 up" "dpad 1 centre"
press_moves_release_stops $RIGHT_BAT_X down "axis 1 $AXIS_LEFT_Y 20000" "axis 1 $AXIS_LEFT_Y 0"
wait_bat_settled $LEFT_BAT_X
left=$SETTLED_TOP
wait_bat_settled $RIGHT_BAT_X
right=$SETTLED_TOP

# Sticks resting inside the dead zone, a right stick, and every button but
# Start on both pads (pad 0's Y and A belong to a lone pad only): nothing.
pad axis 0 $AXIS_LEFT_Y $((DEAD_ZONE - 500))
pad axis 1 $AXIS_LEFT_Y $((500 - DEAD_ZONE))
pad axis 0 $AXIS_RIGHT_Y 32767
for b in 0 1 2 3 4 5 7 8 9 10 13 14; do
  ((CONTROLLER && b >= 11)) && continue  # the controller's D-pad
  pad button 0 "$b" 1
  pad button 1 "$b" 1
done
sleep 0.3
assert_bat_rests_at $LEFT_BAT_X "$left"
assert_bat_rests_at $RIGHT_BAT_X "$right"
for b in 0 1 2 3 4 5 7 8 9 10 13 14; do
  pad button 0 "$b" 0
  pad button 1 "$b" 0
done
tap 1 $BUTTON_GUIDE
sleep 0.3
grab
note "the game runs on after Guide and the others"

if ((CONTROLLER)); then
  start_ends_the_game 1
  # And on pad 0, in a game of its own.
  start_pads_game 2
  start_ends_the_game 0
else
  tap 0 6
  tap 0 7
  tap 1 9
  sleep 0.3
  grab
  quit_with_escape
fi
note "pass"
