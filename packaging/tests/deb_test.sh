#!/bin/bash
# The Debian packages as a player and a developer get them, on a machine
# that may be changed at will (they are installed and purged for real):
#   - both installed with apt-get from the built .deb files, with what they
#     depend on and recommend;
#   - in place: the launcher, the game program, exactly the five data files,
#     the desktop entry, icons and manual page, and the copyright file with
#     the zlib licence and Bitstream's notice;
#   - /usr/games/volamo in a private Xvfb (tests/e2e/lib.sh): on classic SDL
#     a 320x240 window, on sdl12-compat (recommended, so installed) a
#     960x720 one with sharp pixels, each first showing the starting scene
#     from the installed files, and Escape ending it with status 0;
#   - examples/engine-demo built against the installed libzkengine-dev
#     through CMake and through pkg-config, and run headless;
#   - both purged, after which nothing they installed is left on disk but
#     folders that other packages own too.
# As root, or as a user who may run sudo.
#
# Usage: deb_test.sh CHANGES SOURCE_DIR FRAME_PROBE WM_CLOSE
# (the .changes file of the build, beside the .deb files; the source tree,
# for the example; the two window helpers of tests/e2e).
set -euo pipefail

[[ $# -eq 4 ]] || { echo "usage: $0 CHANGES SOURCE_DIR FRAME_PROBE WM_CLOSE" >&2; exit 2; }
CHANGES=$(realpath "$1") SOURCE=$(realpath "$2") PROBE=$(realpath "$3") WM_CLOSE=$(realpath "$4")
HERE=$(dirname "$(realpath "${BASH_SOURCE[0]}")")

fail() { echo "FAIL: $*" >&2; exit 1; }
note() { echo "== $*"; }

# volamo_<version>_<arch>.changes names the build's version and architecture.
name=$(basename "$CHANGES" .changes)
IFS=_ read -r _ VERSION ARCH <<<"$name"
[[ -n $VERSION && -n $ARCH ]] || fail "$CHANGES is not named volamo_<version>_<arch>.changes"
GAME_DEB=$(dirname "$CHANGES")/volamo_${VERSION}_$ARCH.deb
DEV_DEB=$(dirname "$CHANGES")/libzkengine-dev_${VERSION}_$ARCH.deb
for deb in "$GAME_DEB" "$DEV_DEB"; do [[ -f $deb ]] || fail "no $deb: run make deb first"; done
MULTIARCH=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
PACKAGES=(volamo libzkengine-dev)

SUDO=()
[[ $(id -u) -eq 0 ]] || SUDO=(sudo)
apt_get() { "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -y -q "$@"; }
# Installed, or removed with its configuration files left.
known() { [[ $(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null) =~ ^(installed|config-files|half-.*|unpacked)$ ]]; }
purge_known() {
  local p left=()
  for p in "${PACKAGES[@]}"; do known "$p" && left+=("$p"); done
  ((${#left[@]} == 0)) || apt_get purge "${left[@]}" >/dev/null
}
# Whatever happens, this machine is left without the two packages.
trap purge_known EXIT

# Another copy installed before (an earlier run's, say) would hide this one.
purge_known

note "installing $(basename "$GAME_DEB") and $(basename "$DEV_DEB")"
apt_get install "$GAME_DEB" "$DEV_DEB" || fail "apt-get could not install the packages"
for p in "${PACKAGES[@]}"; do
  [[ $(dpkg-query -W -f='${db:Status-Status} ${Version}' "$p") == "installed $VERSION" ]] ||
    fail "$p $VERSION is not installed: $(dpkg-query -W -f='${db:Status-Status} ${Version}' "$p")"
done
dpkg-query -W -f='${db:Status-Status}' libsdl1.2-compat 2>/dev/null | grep -qx installed ||
  fail "libsdl1.2-compat, which volamo recommends, was not installed with it"

note "the installed files"
for f in /usr/games/volamo /usr/lib/games/volamo/volamo; do
  [[ -x $f ]] || fail "$f is missing or not executable"
done
data=$(cd /usr/share/games/volamo && printf '%s ' *)
[[ $data == "ball.bmp bat.bmp board.bmp vera.bmp vera.dat " ]] ||
  fail "/usr/share/games/volamo holds '$data', not the game's five files"
for f in board.bmp ball.bmp bat.bmp vera.bmp vera.dat; do
  cmp -s "/usr/share/games/volamo/$f" "$SOURCE/assets/$f" || fail "/usr/share/games/volamo/$f differs from assets/$f"
done
for f in /usr/share/applications/volamo.desktop /usr/share/icons/hicolor/48x48/apps/volamo.png \
  /usr/share/icons/hicolor/256x256/apps/volamo.png /usr/share/man/man6/volamo.6.gz \
  "/usr/lib/$MULTIARCH/libzkengine.a" /usr/include/zkengine/ZKSprite.h /usr/include/zkengine/ZKFont.h \
  "/usr/lib/$MULTIARCH/cmake/ZKEngine/ZKEngineConfig.cmake" "/usr/lib/$MULTIARCH/pkgconfig/zkengine.pc"; do
  [[ -f $f ]] || fail "$f is missing"
done
[[ $(man -w volamo 2>/dev/null) == /usr/share/man/man6/volamo.6.gz ]] || fail "man does not find volamo(6)"
for p in "${PACKAGES[@]}"; do
  copyright=/usr/share/doc/$p/copyright
  grep -q '^License: Zlib$' "$copyright" || fail "$copyright lacks the zlib licence"
done
for line in 'Copyright: 2003 Bitstream, Inc.' ' All Rights Reserved. Bitstream Vera is a trademark of Bitstream, Inc.' \
  ' The above copyright and trademark notices and this permission notice'; do
  grep -qxF -- "$line" /usr/share/doc/volamo/copyright || fail "/usr/share/doc/volamo/copyright lacks '$line'"
done

note "/usr/games/volamo in a window"
(
  # shellcheck disable=SC2034 # read by lib.sh
  E2E_SCREEN=1280x1024x24  # room for the 960x720 window
  # shellcheck source=../../tests/e2e/lib.sh
  source "$SOURCE/tests/e2e/lib.sh"
  e2e_init deb /usr/lib/games/volamo/volamo /usr/share/games/volamo "$PROBE" "$WM_CLOSE"
  # shellcheck source=launcher_lib.sh
  source "$HERE/launcher_lib.sh"
  LAUNCHER=/usr/games/volamo
  PICTURE_SCALE=1
  check_run classic "${SCREEN_W}x$SCREEN_H" VOLAMO_SDL12COMPAT_DIR=
  PICTURE_SCALE=3
  check_run scaled "$((SCREEN_W * PICTURE_SCALE))x$((SCREEN_H * PICTURE_SCALE))"
)

note "examples/engine-demo against the installed engine"
bash "$HERE/engine_demo.sh" "$(command -v cmake)" - "$SOURCE" "$(command -v g++)" "lib/$MULTIARCH" share/games \
  "/usr/lib/$MULTIARCH/sdl12-compat" /usr

note "purging"
mapfile -t OWNED < <(dpkg-query -L "${PACKAGES[@]}" | grep -v -e '^$' -e '^/\.$')
((${#OWNED[@]} > 20)) || fail "dpkg lists only ${#OWNED[@]} paths for the two packages"
apt_get purge "${PACKAGES[@]}" >/dev/null || fail "apt-get could not purge the packages"
for p in "${PACKAGES[@]}"; do
  ! known "$p" || fail "$p is still known to dpkg after the purge: $(dpkg-query -W -f='${db:Status-Status}' "$p")"
done
left=()
for path in "${OWNED[@]}"; do
  [[ -e $path || -L $path ]] || continue
  # A folder such as /usr/games or /usr/share/icons/hicolor stays for the
  # packages that own it too.
  [[ -d $path && ! -L $path ]] && dpkg-query -S "$path" >/dev/null 2>&1 && continue
  left+=("$path")
done
((${#left[@]} == 0)) || fail "left on disk after the purge: ${left[*]}"
for d in /usr/share/games/volamo /usr/lib/games/volamo /usr/share/doc/volamo /usr/share/doc/libzkengine-dev \
  /usr/include/zkengine "/usr/lib/$MULTIARCH/cmake/ZKEngine"; do
  [[ ! -e $d ]] || fail "$d is left after the purge"
done
echo "deb-test: installed, played, built against, purged without a trace (${#OWNED[@]} paths)"
