#!/bin/bash
# The game as the Debian package installs it, in a private Xvfb
# (tests/e2e/lib.sh): /usr/games/volamo on classic SDL in a 320x240 window,
# and on sdl12-compat (the package recommends it) in a 960x720 one with
# sharp pixels, each first showing the starting scene from the installed
# files, Escape ending it with status 0, and nothing printed, without a
# sound device too (launcher_lib.sh).
#
# Usage: installed_game.sh FRAME_PROBE WM_CLOSE (the window helpers of tests/e2e)
set -euo pipefail

[[ $# -eq 2 ]] || { echo "usage: $0 FRAME_PROBE WM_CLOSE" >&2; exit 2; }
HERE=$(dirname "$(realpath "${BASH_SOURCE[0]}")")
# shellcheck disable=SC2034 # read by lib.sh
E2E_SCREEN=1280x1024x24  # room for the 960x720 window
# shellcheck source=../../tests/e2e/lib.sh
source "$HERE/../../tests/e2e/lib.sh"
e2e_init deb /usr/lib/games/volamo/volamo /usr/share/games/volamo "$1" "$2"
# shellcheck source=launcher_lib.sh
source "$HERE/launcher_lib.sh"
LAUNCHER=/usr/games/volamo
PICTURE_SCALE=1
check_run classic "${SCREEN_W}x$SCREEN_H" VOLAMO_SDL12COMPAT_DIR=
PICTURE_SCALE=3
check_run scaled "$((SCREEN_W * PICTURE_SCALE))x$((SCREEN_H * PICTURE_SCALE))"
note "pass"
