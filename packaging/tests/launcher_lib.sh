# shellcheck shell=bash
# Shared by the tests that start an installed launcher in a private Xvfb
# (sourced after tests/e2e/lib.sh): screenshots of a scaled window reduced
# to the game's picture, the launcher started with chosen settings, and one
# whole checked run of it.
#
# The sourcing script sets LAUNCHER (the launcher to start), SCALE (the
# window's factor for the next run) and, before e2e_init, E2E_SCREEN large
# enough for the scaled window.

# shellcheck disable=SC2034 # the scripts that source this file use these

# Every check of lib.sh looks at the game's 320x240 picture. A screenshot of
# a window SCALE times larger is kept as WINDOW_FRAME and reduced to FRAME
# by taking one pixel of each SCALE x SCALE block (nearest sampling).
SCALE=1
eval "window_grab() $(declare -f grab | sed 1d)"
grab() {
  window_grab
  ((SCALE > 1)) || return 0
  WINDOW_FRAME=$E2E_DIR/window.ppm
  mv "$FRAME" "$WINDOW_FRAME"
  "$CONVERT" "$WINDOW_FRAME" -sample "${SCREEN_W}x${SCREEN_H}" -depth 8 "ppm:$FRAME" ||
    fail "convert cannot reduce $WINDOW_FRAME"
}

# Starts the installed launcher with the given settings and nothing of SDL's
# or sdl12-compat's from this environment; the X11 driver is demanded as in
# lib.sh's start_game, so that no other display is used.
start_launcher() {
  GAME_RUN=$((GAME_RUN + 1))
  env --default-signal=INT -u LD_LIBRARY_PATH -u VOLAMO_SDL12COMPAT_DIR \
    -u SDL12COMPAT_WINDOW_SCALING -u SDL12COMPAT_SCALE_METHOD SDL_VIDEODRIVER=x11 "$@" "$LAUNCHER" \
    >"$E2E_DIR/game$GAME_RUN.out" 2>"$E2E_DIR/game$GAME_RUN.err" &
  GAME_PID=$!
  WIN=""
  note "launcher run $GAME_RUN started (pid $GAME_PID) with: ${*:-no settings}"
}

# Runs the launcher; its window must be $2 and its first drawn screenshot,
# at the game's size, the starting scene exactly. Ends the game with Escape.
check_run() {
  local run=$1 size=$2
  shift 2
  start_launcher "$@"
  find_window
  local geometry
  geometry=$(xwininfo -id "$WIN" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}')
  [[ $geometry == "$size" ]] || fail "$run: the window is $geometry, not $size"
  note "$run: window $WIN is $geometry"
  keep_frame "$run"
  [[ $SCALE -eq 1 ]] || cp "$WINDOW_FRAME" "$E2E_DIR/$run-window.ppm"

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

  if ((SCALE > 1)); then
    # Nothing between the samples: the window is the reduced picture with
    # each pixel repeated SCALE x SCALE times, no blended edges.
    "$CONVERT" "$FRAME" -sample "${size}" -depth 8 "ppm:$E2E_DIR/$run-enlarged.ppm"
    frames_equal "$WINDOW_FRAME" "$E2E_DIR/$run-enlarged.ppm" ||
      fail "$run: $PROBE_OUT window pixels are not part of sharp ${SCALE}x$SCALE squares"
    note "$run: every pixel is a sharp ${SCALE}x$SCALE square"
  fi

  focus_window
  xdotool key Escape
  wait_game_exit 20
  [[ $GAME_STATUS -eq 0 ]] || fail "$run: the game exited with status $GAME_STATUS after Escape"
  assert_no_startup_error
}

