# Shared by the gamepad scripts (after lib.sh): the game with stand-in pads
# (the vpad library, path in VOLAMO_E2E_VPAD) that a script drives by
# writing commands to a fifo, and waits on the bats.
#
# On sdl12-compat the pads are SDL 2 game controllers (CONTROLLER=1): buttons
# A 0, B 1, X 2, Y 3, Back 4, Guide 5, Start 6; on classic SDL they are raw
# pads (CONTROLLER=0) whose button numbers mean nothing to the game.

# shellcheck disable=SC2034 # the scripts that source this file use these
readonly BUTTON_A=0 BUTTON_B=1 BUTTON_X=2 BUTTON_Y=3 BUTTON_BACK=4 BUTTON_GUIDE=5 BUTTON_START=6
readonly AXIS_LEFT_Y=1 AXIS_RIGHT_Y=3
readonly DEAD_ZONE=8000

pads_init() {
  VPAD=${VOLAMO_E2E_VPAD:-}
  [[ -n $VPAD && -f $VPAD ]] || fail "set VOLAMO_E2E_VPAD to the stand-in pad library (got '$VPAD')"
  VPAD=$(realpath "$VPAD")
  CONTROLLER=0
  [[ -z $SDL12_COMPAT_DIR ]] || CONTROLLER=1
}

# Starts the game with $1 stand-in pads and waits for its first frame. Each
# run reads its own fifo, so no command is left over for the next run.
start_pads_game() {
  local fifo=$E2E_DIR/pads$((GAME_RUN + 1)).fifo
  mkfifo "$fifo" || fail "cannot make $fifo"
  exec 7<>"$fifo"
  GAME_ENV=("LD_PRELOAD=$VPAD" "VOLAMO_VPADS=$1" "VOLAMO_VPAD_COMMANDS=$fifo")
  # What the launcher sets for players on sdl12-compat.
  ((CONTROLLER)) && GAME_ENV+=(SDL12COMPAT_USE_GAME_CONTROLLERS=1)
  start_game
  GAME_ENV=()
  find_window
  note "playing with $1 pad(s)"
}

# Sends one command to the pads (see vpad.c).
pad() {
  printf '%s\n' "$*" >&7
  note "pad: $*"
}

# Presses raw button $2 of pad $1 for a tenth of a second, as a player taps
# it (the stand-in pads show the press and the release to a read each).
tap() {
  pad button "$1" "$2" 1
  sleep 0.1
  pad button "$1" "$2" 0
}

# Holds Start on pad $1 until the game has ended, and expects status 0.
start_ends_the_game() {
  pad button "$1" $BUTTON_START 1
  wait_game_exit 15
  ((GAME_STATUS == 0)) || fail "Start on pad $1 ended the game with status $GAME_STATUS, expected 0"
  assert_no_startup_error
}

# Waits until the bat at x=$1 is seen above (up) or below (down) row $3.
wait_bat_moves() {
  local x=$1 way=$2 from=$3
  moved() {
    grab
    bat_top "$x"
    if [[ $way == up ]]; then ((BAT_TOP < from)); else ((BAT_TOP > from)); fi
  }
  wait_for 10 "the bat at x=$x to move $way from y=$from" moved
  note "bat at x=$x moved $way to y=$BAT_TOP"
}

# Waits for the bat at x=$1 to rest and checks it rests at y=$2.
assert_bat_rests_at() {
  wait_bat_settled "$1"
  ((SETTLED_TOP == $2)) || fail "the bat at x=$1 rests at y=$SETTLED_TOP, expected y=$2"
}

# Waits for the bat at x=$1 to rest and checks that it was stopped, not held
# by the screen's edge; sets SETTLED_TOP.
assert_bat_stopped() {
  wait_bat_settled "$1"
  ((SETTLED_TOP > 1 && SETTLED_TOP < BAT_LOWEST)) ||
    fail "the bat at x=$1 ran on to the edge (y=$SETTLED_TOP): it was not stopped"
  note "bat at x=$1 stopped at y=$SETTLED_TOP"
}

# Moves the bat at x=$1 one way ($2) with the command "$3 ... $4" (press)
# and "$5" (release), then checks that it stops.
press_moves_release_stops() {
  local x=$1 way=$2 press=$3 release=$4
  wait_bat_settled "$x"
  local from=$SETTLED_TOP
  pad $press
  wait_bat_moves "$x" "$way" "$from"
  pad $release
  assert_bat_stopped "$x"
}

# Ends the game with Escape and checks its status is 0.
quit_with_escape() {
  focus_window
  xdotool key Escape
  wait_game_exit 15
  ((GAME_STATUS == 0)) || fail "Escape ended the game with status $GAME_STATUS, expected 0"
  assert_no_startup_error
}
