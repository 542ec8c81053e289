# shellcheck shell=bash
# Shared by the tests that start an installed launcher in a private Xvfb
# (sourced after tests/e2e/lib.sh, which starts the launcher and reduces a
# scaled window to the game's picture): one whole checked run of it.
#
# The sourcing script sets LAUNCHER (the launcher to start), PICTURE_SCALE
# (the window's factor for the next run) and, before e2e_init, E2E_SCREEN
# large enough for the scaled window.

# Every check of lib.sh looks at the game's 320x240 picture; grab reduces a
# window PICTURE_SCALE times larger to it.

# Runs the launcher (start_launcher, lib.sh) with the settings given, and
# LAUNCHER_ARGS as its arguments; its window must be $2 and its first drawn
# screenshot, at the game's size, the starting scene exactly. Ends the game
# with Escape. The whole run prints nothing, on a machine without a sound
# device too: ALSA is pointed at a card that does not exist, which makes
# classic SDL's ALSA audio driver print its errors, had the launcher not
# chosen SDL's silent one.
check_run() {
  local run=$1 size=$2
  shift 2
  start_launcher ALSA_CARD=volamo-no-such-card "$@"
  find_window
  local geometry
  geometry=$(window_size "$WIN")
  [[ $geometry == "$size" ]] || fail "$run: the window is $geometry, not $size"
  note "$run: window $WIN is $geometry"
  keep_frame "$run"
  [[ $PICTURE_SCALE -eq 1 ]] || cp "$WINDOW_FRAME" "$E2E_DIR/$run-window.ppm"

  find_ball || fail "$run: the ball is not wholly visible in the first screenshot"
  local scores shown=""
  # Scores depend on how long the start took (see tests/e2e/window.sh).
  for scores in "0 0" "1 0" "1 1"; do
    # shellcheck disable=SC2086 # two words on purpose
    if scene_is $scores "$BALL_X" "$BALL_Y" "$BAT_START_Y" "$BAT_START_Y"; then
      shown=$scores
      break
    fi
  done
  [[ -n $shown ]] ||
    fail "$run: the first screenshot is not the board, scores, ball and both bats at y $BAT_START_Y ($PROBE_OUT pixels differ)"
  note "$run: the first screenshot is the starting scene: scores $shown, ball at $BALL_X,$BALL_Y, bats at y $BAT_START_Y"

  if ((PICTURE_SCALE > 1)); then
    picture_sharp ||
      fail "$run: $PROBE_OUT window pixels are not part of sharp ${PICTURE_SCALE}x$PICTURE_SCALE squares"
    note "$run: every pixel is a sharp ${PICTURE_SCALE}x$PICTURE_SCALE square"
  fi

  focus_window
  xdotool key Escape
  wait_game_exit 20
  [[ $GAME_STATUS -eq 0 ]] || fail "$run: the game exited with status $GAME_STATUS after Escape"
  assert_no_startup_error
  local printed
  printed=$(cat "$E2E_DIR/game$GAME_RUN.out" "$E2E_DIR/game$GAME_RUN.err")
  [[ -z $printed ]] || fail "$run: the game printed (with no sound device): $printed"
  note "$run: nothing printed"
}
