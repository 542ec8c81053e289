#!/usr/bin/env bash
# A pad's stick sends axis events faster than the game takes events, far
# more than SDL 1.2's queue of 128 holds. Keys pressed during the flood still
# work: Down moves the right bat, its release stops it short of the edge
# (a lost or late release would leave it running to the edge), and Escape
# ends the game with status 0.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/pads_lib.sh"
e2e_init pads_flood "$@"
pads_init

start_pads_game 1
focus_window
pad flood 0 30000
# Long enough for a queue that is not drained to fill up.
sleep 2
key_down Down
wait_bat_moves $RIGHT_BAT_X down $BAT_START_Y
key_up Down
assert_bat_stopped $RIGHT_BAT_X
key_down Up
wait_bat_moves $RIGHT_BAT_X up "$SETTLED_TOP"
key_up Up
assert_bat_stopped $RIGHT_BAT_X
xdotool key Escape
wait_game_exit 15
((GAME_STATUS == 0)) || fail "Escape ended the game with status $GAME_STATUS, expected 0"
assert_no_startup_error
note "pass"
