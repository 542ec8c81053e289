#!/usr/bin/env bash
# Points without any input: the first ball misses the right bat and leaves on
# the right (left score 1, drawn at x=80), the serve from the right passes the
# left bat and leaves on the left (right score 1, drawn at x=240). Each point
# freezes the last frame for the pause, then shows the raised score with the
# ball served again from the side it left, travelling back into the court.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init scoring "$@"

start_game
find_window

start_scene() {
  grab
  find_ball || return 1
  scene_is 0 0 "$BALL_X" "$BALL_Y" "$BAT_START_Y" "$BAT_START_Y" && return 0
  WAIT_DETAIL="ball at $BALL_X,$BALL_Y; $PROBE_OUT"
  return 1
}
wait_for 15 "an exact start frame: scores 0 and 0, the ball, both bats at y=$BAT_START_Y" start_scene
keep_frame start
note "start: 0 : 0, ball at $BALL_X,$BALL_Y"

# Waits for the score at x=$1 to become digit $2. Then checks the frame shown
# before it: it stood still for most of the pause, with score $3 at x=$1 and
# the ball cut by the edge it left through (top-left corner x in $4..$5).
await_point() {
  local x=$1 digit=$2 old=$3 edge_x0=$4 edge_x1=$5
  now_ms
  local deadline=$((NOW_MS + 20000)) shown_since frozen=0
  grab
  shown_since=$FRAME_MS
  while ! score_is "$x" "$digit"; do
    ((FRAME_MS < deadline)) || fail "the score at x=$x did not become $digit within 20s"
    sleep 0.02
    grab
    # How long the previous picture was seen, from its first sighting to the
    # first sighting of this one, give or take one poll.
    if ! frames_equal "$FRAME" "$PREV_FRAME"; then
      frozen=$((FRAME_MS - shown_since))
      shown_since=$FRAME_MS
    fi
  done
  # The game sleeps 2 s with the frame before the point showing.
  keep_frame "point-$x"
  local point=$FRAME
  FRAME=$PREV_FRAME
  keep_frame "before-point-$x"
  ((frozen >= 1200)) || fail "the frame before the point at x=$x stood for only ${frozen} ms, expected the 2 s pause"
  score_is "$x" "$old" || fail "the frame held during the pause does not show the old score $old at x=$x: $PROBE_OUT"
  find_ball_near "$edge_x0" "$edge_x1" ||
    fail "the frame held during the pause does not show the ball at the edge it left through (x $edge_x0..$edge_x1)"
  note "pause frame held ${frozen} ms with the ball at $BALL_X,$BALL_Y; score at x=$x now $digit"
  FRAME=$point
}

# Waits for the ball to be seen $3 pixels further along direction $1 (-1
# left, +1 right) than its first sighting in a frame that already shows the
# point, while both scores stay at $4 (left) and $5 (right).
await_serve() {
  local dir=$1 min_x=$2 max_x=$3 left=$4 right=$5 first_x=""
  serve_seen() {
    grab
    find_ball || return 1
    # A ball in the score row may cover a digit; the scores are checked
    # whenever it is clear of them.
    if ((BALL_Y >= SCORE_Y + GLYPH)); then
      score_is $LEFT_SCORE_X "$left" || fail "the left score is no longer $left after the serve"
      score_is $RIGHT_SCORE_X "$right" || fail "the right score is no longer $right after the serve"
    fi
    if [[ -z $first_x ]]; then
      ((BALL_X >= min_x && BALL_X <= max_x)) ||
        fail "the served ball was first seen at x=$BALL_X, expected $min_x..$max_x"
      first_x=$BALL_X
      keep_frame "serve-$dir"
      return 1
    fi
    (((BALL_X - first_x) * dir >= 8))
  }
  wait_for 10 "the served ball to travel" serve_seen
  note "ball served: first seen at x=$first_x, then at $BALL_X,$BALL_Y"
}

# Out on the right: the ball passed x=315 and is drawn cut by the right edge.
await_point $LEFT_SCORE_X 1 0 $((SCREEN_W - 8)) $((SCREEN_W - 1))
score_is $RIGHT_SCORE_X 0 || fail "the right score changed with the left player's point: $PROBE_OUT"
await_serve -1 $((SCREEN_W / 2)) $((SCREEN_W - 5)) 1 0

# Out on the left: the ball passed x=2.
await_point $RIGHT_SCORE_X 1 0 $((1 - BALL_W)) 2
score_is $LEFT_SCORE_X 1 || fail "the left score changed with the right player's point: $PROBE_OUT"
await_serve 1 0 $((SCREEN_W / 2)) 1 1

focus_window
xdotool key Escape
wait_game_exit 15
((GAME_STATUS == 0)) || fail "Escape ended the game with status $GAME_STATUS, expected 0"
assert_no_startup_error
note "pass"
