#!/bin/bash
# The Debian packages as a player and a developer get them, on a machine
# that may be changed at will (they are installed and purged for real):
#   - both installed with apt-get from the built .deb files, with what they
#     depend on and recommend;
#   - in place: the launcher, the game program, exactly the five data files,
#     the desktop entry, AppStream metainfo, icons and manual page, and the
#     copyright file with the zlib licence and Bitstream's notice;
#     libzkengine-dev holding exactly the library, its headers, CMake and
#     pkg-config files, the guide, the example and the font with its notice;
#   - the packages' own tests (debian/tests) run by autopkgtest's null
#     runner on this machine: /usr/games/volamo in a private Xvfb on both
#     runtimes with its icon, and the installed example built against the
#     installed engine through CMake and through pkg-config and run headless;
#   - both purged, after which nothing they installed is left on disk but
#     folders that other packages own too.
# As root, or as a user who may run sudo.
#
# Usage: deb_test.sh CHANGES SOURCE_DIR
# (the .changes file of the build, beside the .deb files and the source
# tree the packages were built from; the project's source tree).
set -euo pipefail

[[ $# -eq 2 ]] || { echo "usage: $0 CHANGES SOURCE_DIR" >&2; exit 2; }
CHANGES=$(realpath "$1") SOURCE=$(realpath "$2")

fail() { echo "FAIL: $*" >&2; exit 1; }
note() { echo "== $*"; }

# volamo_<version>_<arch>.changes names the build's version and architecture.
name=$(basename "$CHANGES" .changes)
IFS=_ read -r _ VERSION ARCH <<<"$name"
[[ -n $VERSION && -n $ARCH ]] || fail "$CHANGES is not named volamo_<version>_<arch>.changes"
GAME_DEB=$(dirname "$CHANGES")/volamo_${VERSION}_$ARCH.deb
DEV_DEB=$(dirname "$CHANGES")/libzkengine-dev_${VERSION}_$ARCH.deb
BUILT_TREE=$(dirname "$CHANGES")/volamo-$VERSION
for deb in "$GAME_DEB" "$DEV_DEB"; do [[ -f $deb ]] || fail "no $deb: run make deb first"; done
[[ -f $BUILT_TREE/debian/tests/control ]] || fail "no $BUILT_TREE/debian/tests/control: run make deb first"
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
# The game's five files, as the build's one list names them.
read -ra ASSETS <<<"$(cmake -P "$SOURCE/cmake/Assets.cmake")"
((${#ASSETS[@]} > 0)) || fail "cmake -P $SOURCE/cmake/Assets.cmake named no files"
data=$(cd /usr/share/games/volamo && printf '%s\n' * | LC_ALL=C sort | tr '\n' ' ')
[[ $data == "$(printf '%s\n' "${ASSETS[@]}" | LC_ALL=C sort | tr '\n' ' ')" ]] ||
  fail "/usr/share/games/volamo holds '$data', not the game's files: ${ASSETS[*]}"
for f in "${ASSETS[@]}"; do
  cmp -s "/usr/share/games/volamo/$f" "$SOURCE/assets/$f" || fail "/usr/share/games/volamo/$f differs from assets/$f"
done
for f in /usr/share/applications/volamo.desktop /usr/share/metainfo/org.example.volamo.metainfo.xml /usr/share/icons/hicolor/48x48/apps/volamo.png \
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

note "libzkengine-dev's contents"
# Every file, and where its content comes from (- for what the build makes).
# Headers: each of engine/ that is installed, ZKSprite.h and ZKFont.h among them.
DOC=/usr/share/doc/libzkengine-dev FONTS=/usr/share/zkengine/fonts LIB=/usr/lib/$MULTIARCH
expected_dev=$(sort <<EOF_DEV
$LIB/libzkengine.a -
$LIB/cmake/ZKEngine/ZKEngineConfig.cmake -
$LIB/cmake/ZKEngine/ZKEngineConfigVersion.cmake -
$LIB/cmake/ZKEngine/ZKEngineTargets.cmake -
$LIB/cmake/ZKEngine/ZKEngineTargets-none.cmake -
$LIB/pkgconfig/zkengine.pc -
$DOC/changelog.gz -
$DOC/copyright -
$DOC/engine.md docs/engine.md
$DOC/examples/engine-demo/CMakeLists.txt examples/engine-demo/CMakeLists.txt
$DOC/examples/engine-demo/main.cpp examples/engine-demo/main.cpp
$DOC/examples/engine-demo/demo-sheet.bmp examples/engine-demo/demo-sheet.bmp
$FONTS/vera.bmp assets/vera.bmp
$FONTS/vera.dat assets/vera.dat
$FONTS/vera.LICENSE assets/vera.LICENSE
EOF_DEV
)
mapfile -t dev_files < <(dpkg-query -L libzkengine-dev | while read -r f; do [[ -f $f && ! -L $f ]] && echo "$f"; done | sort)
headers=0 others=()
for f in "${dev_files[@]}"; do
  if [[ $f == /usr/include/zkengine/*.h ]]; then
    cmp -s "$f" "$SOURCE/engine/$(basename "$f")" || fail "$f is not engine/$(basename "$f")"
    headers=$((headers + 1))
  else
    others+=("$f")
  fi
done
for h in ZKSprite.h ZKFont.h; do [[ -f /usr/include/zkengine/$h ]] || fail "libzkengine-dev lacks $h"; done
got_dev=$(printf '%s\n' "${others[@]}")
[[ $got_dev == "$(cut -d' ' -f1 <<<"$expected_dev")" ]] ||
  fail "libzkengine-dev holds, besides its $headers headers:
$got_dev
expected:
$(cut -d' ' -f1 <<<"$expected_dev")"
while read -r f source; do
  [[ $source == - ]] || cmp -s "$f" "$SOURCE/$source" || fail "$f is not $source"
done <<<"$expected_dev"
grep -qxF 'All Rights Reserved. Bitstream Vera is a trademark of Bitstream, Inc.' "$FONTS/vera.LICENSE" ||
  fail "$FONTS/vera.LICENSE is not Bitstream's notice"

note "the packages' own tests (debian/tests) through autopkgtest's null runner"
command -v autopkgtest >/dev/null || fail "autopkgtest is not installed"
AUTOPKGTEST_OUT=$(mktemp -d "${TMPDIR:-/tmp}/volamo-autopkgtest.XXXXXX")
status=0
"${SUDO[@]}" autopkgtest --no-built-binaries --output-dir "$AUTOPKGTEST_OUT/out" "$GAME_DEB" "$DEV_DEB" \
  "$BUILT_TREE" -- null >"$AUTOPKGTEST_OUT/log" 2>&1 || status=$?
results=$(cat "$AUTOPKGTEST_OUT/out/summary" 2>/dev/null || true)
[[ $status -eq 0 ]] || fail "autopkgtest exited $status (log: $AUTOPKGTEST_OUT/log):
$results
$(tail -n 40 "$AUTOPKGTEST_OUT/log")"
for t in game engine-demo; do
  grep -qE "^$t +PASS" <<<"$results" || fail "autopkgtest did not pass $t: $results"
done
echo "$results"
rm -rf "$AUTOPKGTEST_OUT"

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
