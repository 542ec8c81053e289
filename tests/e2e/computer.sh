#!/usr/bin/env bash
# One person against the computer in a real window: with VOLAMO_COMPUTER=right
# the computer moves the right bat with no key pressed (the first ball comes
# to it far below the bat's start), and the person's keys, both sets, move
# the left bat: the Up arrow, which in a two-player game moves the right
# bat, raises the left one, and S lowers it. Escape still ends the game.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init computer "$@"

GAME_ENV=(VOLAMO_COMPUTER=right VOLAMO_COMPUTER_SEED=3)
start_game
find_window
focus_window

right_moved() { grab && bat_top $RIGHT_BAT_X && ((BAT_TOP != BAT_START_Y)); }
wait_for 15 "the computer to move the right bat" right_moved
keep_frame computer-moved
note "the computer moved the right bat to $BAT_TOP with no key pressed"
bat_top $LEFT_BAT_X
((BAT_TOP == BAT_START_Y)) || fail "the left bat moved by itself to $BAT_TOP"

key_down Up
left_raised() { grab && bat_top $LEFT_BAT_X && ((BAT_TOP < BAT_START_Y - 20)); }
wait_for 15 "the left bat to rise while the Up arrow is held" left_raised
key_up Up
wait_bat_settled $LEFT_BAT_X
raised=$SETTLED_TOP
note "the Up arrow raised the left bat to $raised"

key_down s
left_lowered() { grab && bat_top $LEFT_BAT_X && ((BAT_TOP > raised + 20)); }
wait_for 15 "the left bat to go down while S is held" left_lowered
key_up s
keep_frame person-moved
note "S lowered the left bat to $BAT_TOP"

# The computer goes on playing: its bat is seen on more than one row.
declare -A rows=()
seen_rows() {
  grab
  bat_top $RIGHT_BAT_X
  rows[$BAT_TOP]=1
  ((${#rows[@]} >= 3))
}
wait_for 15 "the computer's bat on three different rows" seen_rows
note "the computer's bat seen on rows ${!rows[*]}"

xdotool key Escape
wait_game_exit 15
((GAME_STATUS == 0)) || fail "Escape ended the game with status $GAME_STATUS, expected 0"
assert_no_startup_error
note "pass"
