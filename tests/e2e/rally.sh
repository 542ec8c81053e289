#!/usr/bin/env bash
# A bat held in the ball's path returns it. Without input the first ball
# passes x=280 near y=184, below the right bat at 110..149; the right player
# moves the bat down (Down arrow) to cover that path, and the ball comes back
# to the left with no point scored.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init rally "$@"

# Right bat tops that cover the first ball's path at x=280 (the ball spans
# about y 179..197 while it overlaps the bat), with a margin either way; the
# bat is steered into the narrower band, the wider one is what must hold.
readonly AIM_LO=152 AIM_HI=176 COVER_LO=145 COVER_HI=185

start_game
find_window
focus_window

# Steers the right bat with Down/Up until it rests inside the band.
held=""
hold() {
  [[ $held == "$1" ]] && return
  [[ -z $held ]] || key_up "$held"
  held=$1
  [[ -z $held ]] || key_down "$held"
}
steer_right_bat() {
  now_ms
  local deadline=$((NOW_MS + 15000))
  while :; do
    grab
    bat_top $RIGHT_BAT_X
    if ((BAT_TOP < AIM_LO)); then
      hold Down
    elif ((BAT_TOP > AIM_HI)); then
      hold Up
    else
      hold ""
      wait_bat_settled $RIGHT_BAT_X
      ((SETTLED_TOP >= COVER_LO && SETTLED_TOP <= COVER_HI)) && return 0
      note "right bat overshot to $SETTLED_TOP, steering back"
    fi
    ((FRAME_MS < deadline)) || fail "could not bring the right bat to y $AIM_LO..$AIM_HI (at $BAT_TOP)"
    sleep 0.01
  done
}
steer_right_bat
keep_frame bat-in-path
note "right bat rests at y=$SETTLED_TOP"

# The ball must be seen coming back: x at least 10 px less than the largest x
# seen, after it had come most of the way to the bat (a ball touching the bat
# is partly covered, so it is not looked for there), and no point for the
# left player. A
# served ball also travels left after a point, so the left score is checked
# in every frame (while the ball is clear of the score row).
max_x=0
returned() {
  grab
  if find_ball; then
    if ((BALL_Y >= SCORE_Y + GLYPH)); then
      score_is $LEFT_SCORE_X 0 || fail "the left player scored: the ball got past the right bat at y=$SETTLED_TOP"
    fi
    ((BALL_X > max_x)) && max_x=$BALL_X
    ((max_x >= 200 && BALL_X <= max_x - 10))
  else
    return 1
  fi
}
wait_for 15 "the ball to come back from the right bat" returned
keep_frame returned
note "ball returned: it reached x=$max_x and is now at $BALL_X,$BALL_Y"

# Still no point when the ball is well on its way back.
back_in_court() {
  grab
  find_ball || return 1
  ((BALL_Y >= SCORE_Y + GLYPH)) || return 1
  score_is $LEFT_SCORE_X 0 || fail "the left player scored after the return"
  ((BALL_X < SCREEN_W / 2))
}
wait_for 15 "the returned ball to cross the middle with the left score still 0" back_in_court
note "ball crossed the middle at $BALL_X,$BALL_Y, left score still 0"

xdotool key Escape
wait_game_exit 15
((GAME_STATUS == 0)) || fail "Escape ended the game with status $GAME_STATUS, expected 0"
assert_no_startup_error
note "pass"
