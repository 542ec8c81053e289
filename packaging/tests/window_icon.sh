#!/usr/bin/env bash
# The desktop window's icon, as the X server holds it for a window manager
# (read with xprop). sdl12-compat hands the icon to SDL 2, which sets
# _NET_WM_ICON: it must be the game's 32x32 icon art pixel for pixel (every
# shown pixel's colour, and which pixels are shown), as icon_header
# --cardinals gives it. Classic SDL 1.2 sets the WM_HINTS icon: a pixmap and
# its mask. The icon is compiled into the game: no file of it is read.
#
# Usage: window_icon.sh ICON_HEADER VOLAMO ASSETS_DIR FRAME_PROBE WM_CLOSE
# (the last four as the scripts in tests/e2e take them); the runtime as
# there: sdl12-compat when VOLAMO_E2E_SDL12_COMPAT_DIR is set.
set -euo pipefail

[[ $# -eq 5 ]] || { echo "usage: $0 ICON_HEADER VOLAMO ASSETS FRAME_PROBE WM_CLOSE" >&2; exit 2; }
ICON_HEADER=$(realpath "$1")
shift
# shellcheck source=../../tests/e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../tests/e2e/lib.sh"
e2e_init window-icon "$@"

start_game
find_window

if [[ -n $SDL12_COMPAT_DIR ]]; then
  # "_NET_WM_ICON = 32, 32, v, v, ...": one value a line, against the art
  # (decimal 0xAARRGGBB values).
  xprop -id "$WIN" -notype 32c _NET_WM_ICON >"$E2E_DIR/icon.xprop" || fail "xprop cannot read window $WIN"
  sed -n 's/^_NET_WM_ICON = //p' "$E2E_DIR/icon.xprop" | tr -d ' ' | tr ',' '\n' >"$E2E_DIR/icon.got"
  [[ -s $E2E_DIR/icon.got ]] || fail "the window has no _NET_WM_ICON: $(cat "$E2E_DIR/icon.xprop")"
  "$ICON_HEADER" --cardinals >"$E2E_DIR/icon.want"
  # Width and height, then each pixel: its alpha always, its colour where
  # it is shown (SDL keeps whatever colour a hidden pixel has).
  awk 'NR == FNR { want[FNR] = $0; n = FNR; next }
       { got[FNR] = $0; m = FNR }
       END {
         if (m != n) { print "the icon has " m " values, the art " n; exit 1 }
         if (got[1] + 0 != want[1] + 0 || got[2] + 0 != want[2] + 0) { print "the icon is " got[1] "x" got[2] ", the art " want[1] "x" want[2]; exit 1 }
         bad = 0; shown = 0
         for (i = 3; i <= n; ++i) {
           w = want[i] + 0; g = got[i] + 0
           wa = int(w / 16777216); ga = int(g / 16777216)
           if (wa == 255) shown++
           if (wa != ga || (wa == 255 && w != g)) {
             if (bad++ < 5) printf "pixel %d: %d, the art %d (0xAARRGGBB)\n", i - 3, g, w
           }
         }
         if (bad) { print bad " pixels differ"; exit 1 }
         if (shown == 0 || shown == n - 2) { print "the art shows " shown " of " n - 2 " pixels"; exit 1 }
         print shown " of " n - 2 " pixels shown"
       }' "$E2E_DIR/icon.want" "$E2E_DIR/icon.got" >"$E2E_DIR/icon.cmp" ||
    fail "_NET_WM_ICON is not the game's icon: $(cat "$E2E_DIR/icon.cmp")"
  note "_NET_WM_ICON is the game's 32x32 icon: $(tail -n 1 "$E2E_DIR/icon.cmp")"
else
  xprop -id "$WIN" WM_HINTS >"$E2E_DIR/hints" || fail "xprop cannot read window $WIN"
  for what in "bitmap id # to use for icon" "bitmap id # of mask for icon"; do
    grep -qE "^[[:space:]]*$what: 0x[0-9a-f]+$" "$E2E_DIR/hints" ||
      fail "WM_HINTS has no '$what': $(cat "$E2E_DIR/hints")"
  done
  note "WM_HINTS names an icon pixmap and its mask"
fi

focus_window
xdotool key Escape
wait_game_exit 20
((GAME_STATUS == 0)) || fail "the game exited with status $GAME_STATUS after Escape"
assert_no_startup_error
note "pass"
