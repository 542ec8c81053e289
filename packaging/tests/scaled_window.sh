#!/usr/bin/env bash
# The installed launcher in a real X window, on a private Xvfb (through
# tests/e2e/lib.sh). With sdl12-compat, which the launcher finds by itself,
# the game's window is 960x720, every pixel of the game a sharp 3x3 square,
# and its first screenshot reduced by 3 with nearest sampling is exactly the
# starting scene a 320x240 window shows: the board, the scores, the ball and
# both bats where they start, pixel for pixel from the assets. With
# sdl12-compat switched off (classic SDL) the window is 320x240 and its first
# screenshot is that same scene. The build tree's launcher (`make play`)
# gives the scaled window too, and its --scale option other factors (1 and 2;
# on classic SDL it changes nothing). Every run ends with Escape and status 0.
#
# Usage: scaled_window.sh CMAKE BUILD_DIR SDL12COMPAT_DIR VOLAMO ASSETS_DIR FRAME_PROBE WM_CLOSE
# (the last four as the scripts in tests/e2e take them). The build is
# installed into a temporary prefix and moved before the launcher is run.
set -euo pipefail

[[ $# -eq 7 ]] || { echo "usage: $0 CMAKE BUILD_DIR SDL12COMPAT_DIR VOLAMO ASSETS FRAME_PROBE WM_CLOSE" >&2; exit 2; }
CMAKE=$1 BUILD=$2 COMPAT=$3
shift 3
# shellcheck disable=SC2034 # read by lib.sh
E2E_SCREEN=1280x1024x24  # room for the 960x720 window
# shellcheck source=../../tests/e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../tests/e2e/lib.sh"

readonly FACTOR=3
[[ -e $COMPAT/libSDL-1.2.so.0 ]] || fail "libsdl1.2-compat is not installed (no $COMPAT/libSDL-1.2.so.0)"
e2e_init launcher "$@"

"$CMAKE" --install "$BUILD" --prefix "$E2E_DIR/staged" --component game >"$E2E_DIR/install.log" ||
  fail "cmake --install failed: $(cat "$E2E_DIR/install.log")"
mv "$E2E_DIR/staged" "$E2E_DIR/moved"
LAUNCHER=$E2E_DIR/moved/bin/volamo
[[ -x $LAUNCHER ]] || fail "no launcher at $LAUNCHER"

# shellcheck source=launcher_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/launcher_lib.sh"

SCALED_SIZE=$((SCREEN_W * FACTOR))x$((SCREEN_H * FACTOR))
PICTURE_SCALE=1
check_run classic "${SCREEN_W}x$SCREEN_H" VOLAMO_SDL12COMPAT_DIR=
PICTURE_SCALE=$FACTOR
check_run scaled "$SCALED_SIZE"
# What `make play` starts: the build tree's launcher, the built game and the
# source tree's assets.
LAUNCHER=$BUILD/packaging/volamo
check_run play "$SCALED_SIZE"
note "classic SDL: 320x240; sdl12-compat: ${FACTOR} times as large with sharp pixels, the same scene"

# The window's factor from the command line; classic SDL has none.
for PICTURE_SCALE in 2 1; do
  LAUNCHER_ARGS=(--scale "$PICTURE_SCALE")
  check_run "scale-$PICTURE_SCALE" "$((SCREEN_W * PICTURE_SCALE))x$((SCREEN_H * PICTURE_SCALE))"
done
# shellcheck disable=SC2034 # read by start_launcher (lib.sh)
PICTURE_SCALE=1 LAUNCHER_ARGS=(--scale 2)
check_run classic-scale-2 "${SCREEN_W}x$SCREEN_H" VOLAMO_SDL12COMPAT_DIR=
note "--scale 2: 640x480, --scale 1: 320x240, both sharp; classic SDL: 320x240 whatever the factor"
