#!/usr/bin/env bash
# A pad unplugged in play while it holds its bat moving: nothing crashes, the
# bat stops, and the other pad still plays.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/pads_lib.sh"
e2e_init pads_unplug "$@"
pads_init

start_pads_game 2
pad axis 0 $AXIS_LEFT_Y 32767
wait_bat_moves $LEFT_BAT_X down $BAT_START_Y
pad unplug 0
assert_bat_stopped $LEFT_BAT_X
press_moves_release_stops $RIGHT_BAT_X down "dpad 1 down" "dpad 1 centre"
quit_with_escape
note "pass"
