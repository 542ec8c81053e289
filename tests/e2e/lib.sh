# Shared by the end-to-end scripts: a private X server, the game in it, keys
# through XTEST, and screenshots checked pixel by pixel against the assets.
#
# A script does:  source lib.sh; e2e_init NAME "$@"
# with the arguments  VOLAMO ASSETS_DIR FRAME_PROBE WM_CLOSE.
#
# Every wait polls for its condition until a generous deadline, so a slow or
# loaded machine only makes a run longer. On failure the run's folder (recent
# screenshots as PNG, the game's output, the X server's log) is kept and its
# path printed; after a pass it is removed (set E2E_KEEP=1 to keep it).

# shellcheck disable=SC2034 # the scripts that source this file use these

# Game facts the checks rely on (pixels).
readonly SCREEN_W=320 SCREEN_H=240
readonly LEFT_BAT_X=40 RIGHT_BAT_X=280 BAT_START_Y=110
readonly LEFT_SCORE_X=80 RIGHT_SCORE_X=240 SCORE_Y=5
readonly GLYPH=16  # glyph cells are 16x16 in a 16x16 grid

E2E_DIR=""
XVFB_PID=""
OPENBOX_PID=""
GAME_PID=""
GAME_RUN=0
HELD_KEYS=()
LAUNCHER=""
LAUNCHER_ARGS=()
GAME_ENV=()  # more NAME=VALUE settings for the game's next start
FRAME=""
FRAME_NO=0
PREV_FRAME=""
E2E_START_MS=0

now_ms() {
  local t=${EPOCHREALTIME//[!0-9]/}
  NOW_MS=$((10#$t / 1000))
}

note() {
  now_ms
  printf '[%6d ms] %s\n' $((NOW_MS - E2E_START_MS)) "$*"
}

fail() {
  printf 'FAIL: %s\n' "$*" >&2
  exit 1
}

e2e_init() {
  local name=$1
  shift
  [[ $# -eq 4 ]] || fail "usage: $0 VOLAMO ASSETS_DIR FRAME_PROBE WM_CLOSE"
  # Absolute, since the game runs from the assets folder.
  VOLAMO=$(realpath "$1") ASSETS=$(realpath "$2") PROBE=$(realpath "$3") WM_CLOSE=$(realpath "$4")
  now_ms
  E2E_START_MS=$NOW_MS
  # Set to run the game on sdl12-compat instead of classic SDL 1.2.
  SDL12_COMPAT_DIR=${VOLAMO_E2E_SDL12_COMPAT_DIR:-}
  if [[ -n $SDL12_COMPAT_DIR ]]; then
    [[ -e $SDL12_COMPAT_DIR/libSDL-1.2.so.0 ]] || fail "no sdl12-compat library in $SDL12_COMPAT_DIR"
    note "the game runs on sdl12-compat from $SDL12_COMPAT_DIR"
  fi
  [[ -x $VOLAMO ]] || fail "game binary $VOLAMO is missing"
  [[ -x $PROBE && -x $WM_CLOSE ]] || fail "helper programs $PROBE / $WM_CLOSE are missing"
  local f tool
  # The game's five files, as the build's one list names them.
  local names
  names=$(cmake -P "$(dirname "${BASH_SOURCE[0]}")/../../cmake/Assets.cmake") || fail "cmake/Assets.cmake names no files"
  [[ -n $names ]] || fail "cmake/Assets.cmake names no files"
  for f in $names; do
    [[ -f $ASSETS/$f ]] || fail "asset $ASSETS/$f is missing"
  done
  for tool in Xvfb xdotool xprop xwininfo; do
    command -v "$tool" >/dev/null || fail "$tool is not installed"
  done
  # ImageMagick proper; a wrapper of the same name may come first on PATH.
  CONVERT=/usr/bin/convert
  [[ -x $CONVERT ]] || CONVERT=$(command -v convert) || fail "ImageMagick's convert is not installed"

  E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/volamo-e2e-$name.XXXXXX")
  mkdir -p "$E2E_DIR/frames" "$E2E_DIR/assets"
  trap e2e_cleanup EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM

  # The assets as the checks see them, decoded independently of the game.
  for f in board ball bat vera; do
    "$CONVERT" "$ASSETS/$f.bmp" -depth 8 "ppm:$E2E_DIR/assets/$f.ppm" ||
      fail "convert cannot read $ASSETS/$f.bmp"
  done
  BOARD=$E2E_DIR/assets/board.ppm BALL=$E2E_DIR/assets/ball.ppm
  BAT=$E2E_DIR/assets/bat.ppm FONT=$E2E_DIR/assets/vera.ppm
  local size
  size=$("$PROBE" size "$BOARD")
  [[ $size == "$SCREEN_W $SCREEN_H" ]] || fail "board.bmp is $size, not $SCREEN_W x $SCREEN_H"
  read -r BAT_W BAT_H < <("$PROBE" size "$BAT")
  read -r BALL_W BALL_H < <("$PROBE" size "$BALL")
  BAT_LOWEST=$((SCREEN_H - BAT_H - 1))

  start_xvfb
}

e2e_cleanup() {
  local status=$?
  set +e
  trap - EXIT INT TERM
  local key
  for key in "${HELD_KEYS[@]}"; do xdotool keyup "$key" 2>/dev/null; done
  if [[ -n $GAME_PID ]] && ! game_exited; then
    kill -KILL "$GAME_PID" 2>/dev/null
    wait "$GAME_PID" 2>/dev/null
  fi
  if [[ -n $OPENBOX_PID ]]; then
    kill -TERM "$OPENBOX_PID" 2>/dev/null
    wait "$OPENBOX_PID" 2>/dev/null
  fi
  if [[ -n $XVFB_PID ]]; then
    kill -TERM "$XVFB_PID" 2>/dev/null
    local i
    for ((i = 0; i < 100; ++i)); do
      kill -0 "$XVFB_PID" 2>/dev/null || break
      sleep 0.05
    done
    kill -KILL "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
  fi
  if [[ -z $E2E_DIR ]]; then
    exit "$status"
  fi
  if [[ $status -eq 0 && -z ${E2E_KEEP:-} ]]; then
    rm -rf "$E2E_DIR"
    exit 0
  fi
  # Keep the evidence: the named frames and the last few polled ones as PNG.
  local f frames=("$E2E_DIR"/frames/*.ppm)
  for f in "$E2E_DIR"/*.ppm "${frames[@]: -12}"; do
    [[ -f $f ]] && "$CONVERT" "$f" "${f%.ppm}.png" && rm -f "$f"
  done
  rm -f "$E2E_DIR"/frames/*.ppm
  for f in "$E2E_DIR"/game*.err; do
    [[ -s $f ]] && { echo "--- $f"; tail -n 20 "$f"; }
  done >&2
  echo "Screenshots and logs of this run: $E2E_DIR" >&2
  exit "$status"
}

# Polls "$@" every 20 ms until it succeeds; fails after $1 seconds. A check
# may leave the reason it last said no in WAIT_DETAIL for the message.
wait_for() {
  local seconds=$1 what=$2
  shift 2
  WAIT_DETAIL=""
  now_ms
  local deadline=$((NOW_MS + seconds * 1000))
  until "$@"; do
    now_ms
    ((NOW_MS < deadline)) || fail "timed out after ${seconds}s waiting for $what${WAIT_DETAIL:+ (last: $WAIT_DETAIL)}"
    sleep 0.02
  done
}

start_xvfb() {
  # The server picks a free display itself and writes its number once it
  # accepts connections; so parallel runs never collide. Without -noreset it
  # resets whenever its last client leaves (the game's SDL opens the display
  # once to probe it, closes it and opens it again), and a connection made
  # during the reset fails.
  # E2E_SCREEN: the screen's size and depth; a window must fit on it whole
  # for its screenshots.
  Xvfb -displayfd 9 -screen 0 "${E2E_SCREEN:-640x480x24}" -nolisten tcp -noreset \
    9>"$E2E_DIR/display" >"$E2E_DIR/xvfb.log" 2>&1 &
  XVFB_PID=$!
  wait_for 30 "Xvfb to start (log: $E2E_DIR/xvfb.log)" xvfb_ready
  DISPLAY=:$(head -n 1 "$E2E_DIR/display")
  export DISPLAY
  note "Xvfb running on $DISPLAY"
}

xvfb_ready() {
  kill -0 "$XVFB_PID" 2>/dev/null || fail "Xvfb exited: $(cat "$E2E_DIR/xvfb.log")"
  [[ -s $E2E_DIR/display ]]
}

# Starts openbox, a window manager, in this run's X server (fullscreen is
# the window manager's to give), and waits until it manages windows: then
# the root window names openbox's check window, and that one is "Openbox".
# Its settings and cache folders are the run's own.
start_openbox() {
  command -v openbox >/dev/null || fail "openbox is not installed"
  mkdir -p "$E2E_DIR/xdg"
  XDG_CONFIG_HOME=$E2E_DIR/xdg XDG_CACHE_HOME=$E2E_DIR/xdg XDG_DATA_HOME=$E2E_DIR/xdg \
    openbox --sm-disable >"$E2E_DIR/openbox.log" 2>&1 &
  OPENBOX_PID=$!
  wait_for 30 "openbox to manage windows (log: $E2E_DIR/openbox.log)" openbox_ready
  note "openbox running (pid $OPENBOX_PID)"
}

openbox_ready() {
  kill -0 "$OPENBOX_PID" 2>/dev/null || fail "openbox exited: $(cat "$E2E_DIR/openbox.log")"
  local check
  check=$(xprop -root -notype _NET_SUPPORTING_WM_CHECK 2>/dev/null) || return 1
  [[ $check =~ (0x[0-9a-f]+)$ ]] || return 1
  [[ $(xprop -id "${BASH_REMATCH[1]}" -notype _NET_WM_NAME 2>/dev/null) == *'"Openbox"' ]]
}

# The size of the window $1 as "WxH".
window_size() {
  xwininfo -id "$1" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}'
}

# Starts the game from the assets folder. SDL is held to its X11 driver, so
# a display it cannot open fails the start instead of falling back to a text
# console driver; no audio driver is forced (without a sound device SDL's
# audio start fails and the game starts again without audio). A background
# job would inherit an ignored SIGINT; the game gets the default back.
start_game() {
  GAME_RUN=$((GAME_RUN + 1))
  local sdl_env=(SDL_VIDEODRIVER=x11)
  [[ -z $SDL12_COMPAT_DIR ]] || sdl_env+=("LD_LIBRARY_PATH=$SDL12_COMPAT_DIR")
  sdl_env+=("${GAME_ENV[@]}")
  (cd "$ASSETS" && exec env -u VOLAMO_FULLSCREEN "${sdl_env[@]}" --default-signal=INT "$VOLAMO") \
    >"$E2E_DIR/game$GAME_RUN.out" 2>"$E2E_DIR/game$GAME_RUN.err" &
  GAME_PID=$!
  WIN=""
  note "game run $GAME_RUN started (pid $GAME_PID)"
}

# Starts the launcher LAUNCHER with the arguments LAUNCHER_ARGS (an array,
# may be empty) and the settings given as NAME=VALUE words, with nothing of
# SDL's, sdl12-compat's or the launcher's own settings from this
# environment; the X11 driver is demanded as in start_game.
start_launcher() {
  GAME_RUN=$((GAME_RUN + 1))
  env --default-signal=INT -u LD_LIBRARY_PATH -u VOLAMO_SDL12COMPAT_DIR -u VOLAMO_FULLSCREEN \
    -u SDL12COMPAT_WINDOW_SCALING -u SDL12COMPAT_SCALE_METHOD -u SDL12COMPAT_USE_GAME_CONTROLLERS \
    SDL_VIDEODRIVER=x11 "$@" "$LAUNCHER" "${LAUNCHER_ARGS[@]}" \
    >"$E2E_DIR/game$GAME_RUN.out" 2>"$E2E_DIR/game$GAME_RUN.err" &
  GAME_PID=$!
  WIN=""
  note "launcher run $GAME_RUN started (pid $GAME_PID): ${*:-no settings} ${LAUNCHER_ARGS[*]:-no arguments}"
}

game_exited() {
  local stat
  [[ -r /proc/$GAME_PID/stat ]] || return 0
  read -r stat <"/proc/$GAME_PID/stat" 2>/dev/null || return 0
  stat=${stat##*) }
  [[ ${stat%% *} == Z ]]
}

# Waits for the game to end and sets GAME_STATUS to its exit status.
wait_game_exit() {
  local seconds=$1
  wait_for "$seconds" "the game to exit" game_exited
  GAME_STATUS=0
  wait "$GAME_PID" || GAME_STATUS=$?
  GAME_PID=""
  note "game exited with status $GAME_STATUS"
  # The server destroys the window when it notices the closed connection;
  # a later run must not find this one.
  wait_for 10 "the window of the ended game to go away" no_window
}

no_window() {
  ! xdotool search --name '^Volamo$' >/dev/null 2>&1
}

# The run's start-up failure line, if the game printed one.
assert_no_startup_error() {
  local err=$E2E_DIR/game$GAME_RUN.err
  if grep -q '^volamo:' "$err"; then
    fail "the game reported: $(grep '^volamo:' "$err")"
  fi
}

window_found() {
  ! game_exited || fail "the game exited before showing a window: $(tail -n 5 "$E2E_DIR/game$GAME_RUN.err")"
  local ids
  ids=$(xdotool search --onlyvisible --name '^Volamo$' 2>/dev/null) || return 1
  WIN=$(head -n 1 <<<"$ids")
  [[ -n $WIN ]]
}

# Waits for the game's window and for its first frame: a window is mapped
# before the game has drawn into it.
find_window() {
  wait_for 20 "the game's window (named Volamo) to appear" window_found
  note "window $WIN"
  wait_for 20 "the game's first frame (both bats drawn)" first_frame_drawn
}

first_frame_drawn() {
  # The first window named Volamo may be replaced while the video mode is
  # set (seen on sdl12-compat on a busy machine): look for it again.
  "$PROBE" grab "$WIN" "$E2E_DIR/first-frame.ppm" 2>/dev/null || {
    window_found || true
    return 1
  }
  grab
  find_bat $LEFT_BAT_X && find_bat $RIGHT_BAT_X
}

focus_window() {
  xdotool windowfocus "$WIN" 2>/dev/null || true
  wait_for 10 "keyboard focus on the game's window" focused
}

focused() {
  [[ $(xdotool getwindowfocus 2>/dev/null) == "$WIN" ]] || {
    xdotool windowfocus "$WIN" 2>/dev/null
    return 1
  }
}

key_down() {
  xdotool keydown "$1"
  HELD_KEYS+=("$1")
}

key_up() {
  xdotool keyup "$1"
  local k kept=()
  for k in "${HELD_KEYS[@]}"; do [[ $k == "$1" ]] || kept+=("$k"); done
  HELD_KEYS=("${kept[@]}")
}

# Where the game's 320x240 picture lies in its window, in window pixels:
# its top-left corner and how many times larger it is shown. A window that
# is larger than the picture (scaled, or fullscreen with bars) is kept as
# WINDOW_FRAME by grab, and FRAME is the picture reduced to 320x240 by
# taking one pixel of each PICTURE_SCALE x PICTURE_SCALE block.
PICTURE_X=0 PICTURE_Y=0 PICTURE_SCALE=1

# Takes a screenshot into FRAME (the previous one stays in PREV_FRAME) and
# records its time in FRAME_MS. Only the last 40 polled frames are kept.
grab() {
  PREV_FRAME=$FRAME
  FRAME_NO=$((FRAME_NO + 1))
  FRAME=$(printf '%s/frames/%05d.ppm' "$E2E_DIR" "$FRAME_NO")
  ! game_exited || fail "the game exited unexpectedly: $(tail -n 5 "$E2E_DIR/game$GAME_RUN.err")"
  "$PROBE" grab "$WIN" "$FRAME" || fail "cannot take a screenshot of window $WIN"
  now_ms
  FRAME_MS=$NOW_MS
  rm -f "$(printf '%s/frames/%05d.ppm' "$E2E_DIR" $((FRAME_NO - 40)))"
  ((PICTURE_SCALE > 1 || PICTURE_X > 0 || PICTURE_Y > 0)) || return 0
  WINDOW_FRAME=$E2E_DIR/window.ppm
  mv "$FRAME" "$WINDOW_FRAME"
  "$CONVERT" "$WINDOW_FRAME" -crop "$(picture_geometry)" +repage -sample "${SCREEN_W}x${SCREEN_H}" \
    -depth 8 "ppm:$FRAME" || fail "convert cannot reduce $WINDOW_FRAME"
}

# The picture's place in the window as ImageMagick's WxH+X+Y.
picture_geometry() {
  echo "$((SCREEN_W * PICTURE_SCALE))x$((SCREEN_H * PICTURE_SCALE))+$PICTURE_X+$PICTURE_Y"
}

# True when the picture in WINDOW_FRAME is FRAME with each pixel repeated
# PICTURE_SCALE x PICTURE_SCALE times: sharp squares, no blended edges.
picture_sharp() {
  local area=$E2E_DIR/picture-area.ppm enlarged=$E2E_DIR/picture-enlarged.ppm
  "$CONVERT" "$WINDOW_FRAME" -crop "$(picture_geometry)" +repage -depth 8 "ppm:$area" ||
    fail "convert cannot cut the picture out of $WINDOW_FRAME"
  "$CONVERT" "$FRAME" -sample "$((SCREEN_W * PICTURE_SCALE))x$((SCREEN_H * PICTURE_SCALE))" \
    -depth 8 "ppm:$enlarged" || fail "convert cannot enlarge $FRAME"
  frames_equal "$area" "$enlarged"
}

# Saves the current frame under a name; failed runs keep it as NAME.png.
keep_frame() {
  cp "$FRAME" "$E2E_DIR/$1.ppm"
}

# Runs the probe; status 2 (cannot look) fails the test, 0/1 are answers.
probe() {
  local status=0
  PROBE_OUT=$("$PROBE" "$@") || status=$?
  ((status < 2)) || fail "frame_probe $1 could not run (status $status)"
  return "$status"
}

# Sets BALL_X/BALL_Y to where the whole ball is seen in FRAME; fails (1) when
# it is not wholly visible (a bat covers it, or it is past an edge).
find_ball() {
  BALL_X="" BALL_Y=""
  probe find "$FRAME" "$BALL" "0,0,$((SCREEN_W - BALL_W)),$((SCREEN_H - BALL_H))" 100 || return 1
  read -r BALL_X BALL_Y <<<"$PROBE_OUT"
}

# Like find_ball, but a ball cut by an edge counts when a twentieth of it
# (one column of a round ball) shows, its top-left corner in x $1..$2.
find_ball_near() {
  BALL_X="" BALL_Y=""
  probe find "$FRAME" "$BALL" "$1,$((1 - BALL_H)),$2,$((SCREEN_H - 1))" 5 || return 1
  read -r BALL_X BALL_Y <<<"$PROBE_OUT"
}

# Sets BAT_TOP to the top row of the bat whose left column is $1; fails (1)
# when FRAME shows no such bat.
find_bat() {
  probe find "$FRAME" "$BAT" "$1,0,$1,$((SCREEN_H - BAT_H))" 100 || return 1
  read -r _ BAT_TOP <<<"$PROBE_OUT"
}

# The same for a bat that must be there: bats are drawn last, over
# everything, so a frame without one is a fault.
bat_top() {
  find_bat "$1" || fail "no bat drawn at x=$1 in $FRAME"
}

# The glyph cell of a decimal digit in the font sheet, as "x,y,16,16".
digit_cell() {
  local code=$((48 + $1))
  echo "$(((code % 16) * GLYPH)),$(((code / 16) * GLYPH)),$GLYPH,$GLYPH"
}

# True when the one-digit score drawn at x=$1 in FRAME is exactly the glyph
# of digit $2 over the board (no other pixel in the cell differs).
score_is() {
  probe diff "$FRAME" "$BOARD" "$FONT@$1,$SCORE_Y:$(digit_cell "$2")" -r "$1,$SCORE_Y,$GLYPH,$GLYPH"
}

# True when FRAME is exactly the whole scene: board, scores $1 and $2, the
# ball at ($3, $4) (or no ball when $3 is "-"), the right bat's top at $5 and
# the left bat's at $6, drawn in the game's order.
scene_is() {
  local layers=("$FONT@$LEFT_SCORE_X,$SCORE_Y:$(digit_cell "$1")"
    "$FONT@$RIGHT_SCORE_X,$SCORE_Y:$(digit_cell "$2")")
  [[ $3 == - ]] || layers+=("$BALL@$3,$4")
  layers+=("$BAT@$RIGHT_BAT_X,$5" "$BAT@$LEFT_BAT_X,$6")
  probe diff "$FRAME" "$BOARD" "${layers[@]}"
}

frames_equal() {
  probe diff "$1" "$2"
}

# Waits until the bat at x=$1 has stayed on one row for 300 ms during which
# the game kept running (the picture changed), and sets SETTLED_TOP.
wait_bat_settled() {
  local x=$1 seconds=${2:-10}
  now_ms
  local deadline=$((NOW_MS + seconds * 1000))
  grab
  bat_top "$x"
  local top=$BAT_TOP since=$FRAME_MS ref
  ref=$E2E_DIR/settle-ref.ppm
  cp "$FRAME" "$ref"
  while :; do
    sleep 0.02
    grab
    bat_top "$x"
    if [[ $BAT_TOP != "$top" ]]; then
      top=$BAT_TOP since=$FRAME_MS
      cp "$FRAME" "$ref"
    elif ((FRAME_MS - since >= 300)) && ! frames_equal "$FRAME" "$ref"; then
      SETTLED_TOP=$top
      return 0
    fi
    ((FRAME_MS < deadline)) || fail "the bat at x=$x did not come to rest within ${seconds}s (top y $BAT_TOP)"
  done
}
