#!/usr/bin/env bash
# Ways of ending the game besides Start: the window manager's close request
# (WM_DELETE_WINDOW), SIGTERM and SIGINT. Each is a quit request, which the
# desktop pad turns into Start, so every run ends with status 0.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init close "$@"

# Waits until the game is past start-up and drawing frames.
wait_playing() {
  find_window
  playing() { grab && find_ball; }
  wait_for 15 "the ball to be drawn" playing
}

start_game
wait_playing
"$WM_CLOSE" "$WIN" || fail "could not send WM_DELETE_WINDOW to window $WIN"
wait_game_exit 15
((GAME_STATUS == 0)) || fail "closing the window ended the game with status $GAME_STATUS, expected 0"
assert_no_startup_error

for signal in TERM INT; do
  start_game
  wait_playing
  kill -"$signal" "$GAME_PID"
  wait_game_exit 15
  ((GAME_STATUS == 0)) || fail "SIG$signal ended the game with status $GAME_STATUS, expected 0"
  assert_no_startup_error
done
note "pass"
