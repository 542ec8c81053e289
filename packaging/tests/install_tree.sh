#!/bin/bash
# The installed tree, moved away from where it was installed: every file in
# its place and equal to its source, nothing pointing back into the build or
# source tree, a valid desktop entry and pkg-config file, and the launcher's
# behaviour (working folder, arguments, exit status, where it finds
# sdl12-compat and the settings it gives it, or classic SDL without them, its
# options and their errors), checked with a stand-in for the game that
# reports what it was given.
#
# Usage: install_tree.sh CMAKE BUILD_DIR SOURCE_DIR BINDIR LIBDIR INCLUDEDIR DATADIR LIBEXECDIR
#                        SDL12COMPAT_DIR MULTIARCH
# (the install folders relative to the prefix, as GNUInstallDirs has them;
# where the launcher expects sdl12-compat when dpkg does not say, and the
# game's multiarch name, possibly empty).
set -euo pipefail

[[ $# -eq 10 ]] ||
  { echo "usage: $0 CMAKE BUILD SOURCE BINDIR LIBDIR INCLUDEDIR DATADIR LIBEXECDIR COMPAT MULTIARCH" >&2; exit 2; }
CMAKE=$1 BUILD=$(realpath "$2") SOURCE=$(realpath "$3")
BINDIR=$4 LIBDIR=$5 INCLUDEDIR=$6 DATADIR=$7 LIBEXECDIR=$8 KNOWN_COMPAT=$9 MULTIARCH=${10}

FAILED=0
fail() { echo "FAIL: $*" >&2; FAILED=1; }
die() { echo "FAIL: $*" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/volamo-install.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

for component in game engine; do
  "$CMAKE" --install "$BUILD" --prefix "$WORK/staged" --component "$component" >"$WORK/install.log" ||
    die "cmake --install --component $component failed: $(cat "$WORK/install.log")"
done
mv "$WORK/staged" "$WORK/moved"
P=$WORK/moved

# --- Layout: each installed file and where its content comes from ----------
while read -r installed source; do
  if [[ ! -f $P/$installed ]]; then
    fail "missing: $installed"
  elif [[ $source != - ]] && ! cmp -s "$P/$installed" "$SOURCE/$source"; then
    fail "$installed differs from $source"
  fi
done <<EOF_LAYOUT
$BINDIR/volamo -
$LIBEXECDIR/volamo/volamo -
$DATADIR/volamo/board.bmp assets/board.bmp
$DATADIR/volamo/ball.bmp assets/ball.bmp
$DATADIR/volamo/bat.bmp assets/bat.bmp
$DATADIR/volamo/vera.bmp assets/vera.bmp
$DATADIR/volamo/vera.dat assets/vera.dat
$DATADIR/man/man6/volamo.6 packaging/volamo.6
$DATADIR/doc/volamo/LICENSE LICENSE
$DATADIR/doc/volamo/vera.LICENSE assets/vera.LICENSE
$DATADIR/applications/volamo.desktop packaging/volamo.desktop
$DATADIR/metainfo/org.example.volamo.metainfo.xml packaging/org.example.volamo.metainfo.xml
$DATADIR/icons/hicolor/48x48/apps/volamo.png packaging/icons/volamo-48.png
$DATADIR/icons/hicolor/256x256/apps/volamo.png packaging/icons/volamo-256.png
$LIBDIR/libzkengine.a -
$INCLUDEDIR/zkengine/ZKSprite.h engine/ZKSprite.h
$INCLUDEDIR/zkengine/ZKFont.h engine/ZKFont.h
$INCLUDEDIR/zkengine/ZKSurface.h engine/ZKSurface.h
$LIBDIR/cmake/ZKEngine/ZKEngineConfig.cmake -
$LIBDIR/cmake/ZKEngine/ZKEngineConfigVersion.cmake -
$LIBDIR/cmake/ZKEngine/ZKEngineTargets.cmake -
$LIBDIR/pkgconfig/zkengine.pc -
$DATADIR/zkengine/fonts/vera.bmp assets/vera.bmp
$DATADIR/zkengine/fonts/vera.dat assets/vera.dat
$DATADIR/zkengine/fonts/vera.LICENSE assets/vera.LICENSE
$DATADIR/doc/zkengine/engine.md docs/engine.md
$DATADIR/doc/zkengine/examples/engine-demo/CMakeLists.txt examples/engine-demo/CMakeLists.txt
$DATADIR/doc/zkengine/examples/engine-demo/main.cpp examples/engine-demo/main.cpp
$DATADIR/doc/zkengine/examples/engine-demo/demo-sheet.bmp examples/engine-demo/demo-sheet.bmp
EOF_LAYOUT
[[ -x $P/$BINDIR/volamo && -x $P/$LIBEXECDIR/volamo/volamo ]] || fail "the launcher or the game is not executable"
[[ ! -e $P/$BINDIR/volamo || $(head -c 9 "$P/$BINDIR/volamo") == '#!/bin/sh' ]] || fail "bin/volamo is not a sh script"
[[ ! -e $P/$DATADIR/volamo || $(ls "$P/$DATADIR/volamo" | wc -l) -eq 5 ]] || fail "share/volamo holds more than the five game files"
symbols=$(nm -C "$P/$LIBDIR/libzkengine.a" 2>/dev/null || true)
for symbol in 'ZKSprite::update_everything()' 'ZKSprite::pp_collision(ZKSprite const*) const' \
  'ZKFont::print_string(char const*, int, int, SDL_Surface*)'; do
  grep -qF " T $symbol" <<<"$symbols" || fail "libzkengine.a does not define $symbol"
done

# Nothing installed may name the folder it was installed into, the build or the source tree.
for where in "$WORK/staged" "$BUILD" "$SOURCE"; do
  if grep -rlF --exclude='*.a' --exclude-dir=libexec "$where" "$P" >"$WORK/refs"; then
    fail "these installed files name $where: $(tr '\n' ' ' <"$WORK/refs")"
  fi
done

# --- The desktop entry and the pkg-config file ------------------------------
# (what the two files give a compiler is tested by building the example
# against this tree, packaging.engine_demo)
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$P/$DATADIR/applications/volamo.desktop" || fail "desktop-file-validate rejects volamo.desktop"
else
  fail "desktop-file-validate (desktop-file-utils) is not installed"
fi
grep -qx 'Exec=volamo' "$P/$DATADIR/applications/volamo.desktop" || fail "the desktop entry does not start the launcher on PATH"
grep -qx 'Icon=volamo' "$P/$DATADIR/applications/volamo.desktop" || fail "the desktop entry does not name the volamo icon"
# Keywords are what a user might type, never another's trademark.
keywords=$(sed -n 's/^Keywords=//p' "$P/$DATADIR/applications/volamo.desktop")
[[ -n $keywords ]] || fail "the desktop entry has no Keywords"
for mark in pong ping-pong 'ping pong'; do
  if grep -qiE "(^|;)[^;]*$mark" <<<"$keywords"; then
    fail "the desktop entry's Keywords name the trademark '$mark': $keywords"
  fi
done

# AppStream: the installed tree as a software centre reads it (metainfo,
# desktop entry and icons together). Pedantic, and not even a remark: a
# missing content rating is only an "I:" line.
if command -v appstreamcli >/dev/null; then
  if ! appstreamcli validate-tree --pedantic --no-net "$P" >"$WORK/appstream" 2>&1 ||
    grep -qE '^ *[IWEP]: ' "$WORK/appstream"; then
    fail "appstreamcli validate-tree --pedantic: $(cat "$WORK/appstream")"
  fi
  metainfo=$P/$DATADIR/metainfo/org.example.volamo.metainfo.xml
  grep -q '<content_rating type="oars-1.1"' "$metainfo" || fail "the metainfo has no OARS content rating"
  grep -qF '<launchable type="desktop-id">volamo.desktop</launchable>' "$metainfo" ||
    fail "the metainfo does not launch the installed desktop entry"
else
  fail "appstreamcli (appstream) is not installed"
fi

# The manual page: clean for groff, every status the launcher can end with
# (the cases below give 0, 1 and 2; the game's own are 0 and 1) under EXIT
# STATUS, and a SEE ALSO.
MAN_PAGE=$P/$DATADIR/man/man6/volamo.6
if command -v groff >/dev/null; then
  LC_ALL=C.UTF-8 groff -man -ww -z -Tutf8 "$MAN_PAGE" 2>"$WORK/groff" || true
  [[ ! -s $WORK/groff ]] || fail "groff warns about volamo.6: $(cat "$WORK/groff")"
fi
exit_section=$(sed -n '/^\.SH EXIT STATUS$/,/^\.SH /p' "$MAN_PAGE")
for status in 0 1 2; do
  grep -qx "\.B $status" <<<"$exit_section" || fail "volamo.6 does not list exit status $status under EXIT STATUS"
done
grep -qx '\.SH SEE ALSO' "$MAN_PAGE" || fail "volamo.6 has no SEE ALSO"

export PKG_CONFIG_PATH=$P/$LIBDIR/pkgconfig
pkg-config --validate zkengine || fail "pkg-config --validate rejects zkengine.pc"
[[ $(pkg-config --variable=fontdir zkengine) -ef $P/$DATADIR/zkengine/fonts ]] ||
  fail "zkengine.pc's fontdir is $(pkg-config --variable=fontdir zkengine), not $P/$DATADIR/zkengine/fonts"
[[ $(pkg-config --modversion zkengine) == "$(sed -n 's/^set(PACKAGE_VERSION "\(.*\)")$/\1/p' "$P/$LIBDIR/cmake/ZKEngine/ZKEngineConfigVersion.cmake")" ]] ||
  fail "pkg-config and CMake disagree on the version"

# --- The launcher, with a stand-in for the game ------------------------------
LAUNCHER=$P/$BINDIR/volamo
REPORT=$WORK/report
cat >"$P/$LIBEXECDIR/volamo/volamo" <<'EOF_STUB'
#!/bin/sh
# Reports its working folder, arguments and every SDL setting it was given.
{
  echo "cwd=$(pwd -P)"
  for a in "$@"; do echo "arg=$a"; done
  env | grep -E '^(LD_LIBRARY_PATH|SDL[A-Z0-9_]*|VOLAMO_FULLSCREEN|VOLAMO_COMPUTER)=' || true
} >"$VOLAMO_TEST_REPORT"
exit 7
EOF_STUB
chmod +x "$P/$LIBEXECDIR/volamo/volamo"

# A stand-in sdl12-compat for this architecture and one for another, and
# stand-ins for dpkg-query answering what the package installed.
FAKE_COMPAT=$WORK/fake/${MULTIARCH:-here}/sdl12-compat FOREIGN_COMPAT=$WORK/fake/foreign-linux-gnu/sdl12-compat
mkdir -p "$FAKE_COMPAT" "$FOREIGN_COMPAT" "$WORK/empty" "$WORK/elsewhere" "$WORK/path" \
  "$WORK/dpkg-fake" "$WORK/dpkg-foreign" "$WORK/dpkg-none"
touch "$FAKE_COMPAT/libSDL-1.2.so.0" "$FOREIGN_COMPAT/libSDL-1.2.so.0"
printf '#!/bin/sh\nprintf "%%s\\n" /. /usr/share/doc "%s/libSDL-1.2.so.0" "%s/libSDL-1.2.so.0"\n' \
  "$FOREIGN_COMPAT" "$FAKE_COMPAT" \
  >"$WORK/dpkg-fake/dpkg-query"
printf '#!/bin/sh\nprintf "%%s\\n" "%s/libSDL-1.2.so.0"\n' "$FOREIGN_COMPAT" >"$WORK/dpkg-foreign/dpkg-query"
printf '#!/bin/sh\necho "dpkg-query: package libsdl1.2-compat is not installed" >&2\nexit 1\n' \
  >"$WORK/dpkg-none/dpkg-query"
chmod +x "$WORK"/dpkg-*/dpkg-query
ln -s "$LAUNCHER" "$WORK/path/volamo"  # as if linked onto PATH from another tree
DATA=$P/$DATADIR/volamo
PADS="SDL12COMPAT_USE_GAME_CONTROLLERS=1"
SCALED="SDL12COMPAT_WINDOW_SCALING=3|SDL12COMPAT_SCALE_METHOD=nearest|$PADS"
# What the launcher gives the game when it finds no sdl12-compat of its own
# through dpkg: this machine's, in the known place, or classic SDL.
if [[ -e $KNOWN_COMPAT/libSDL-1.2.so.0 ]]; then
  ON_KNOWN="cwd=$DATA|LD_LIBRARY_PATH=$KNOWN_COMPAT|$SCALED"
else
  ON_KNOWN="cwd=$DATA"
fi

# name | settings and command, run from an unrelated folder with nothing else
# in the environment | the report expected from the game (| separated lines)
run_case() {
  local name=$1 command=$2 expected=$3 status=0
  # The game plays no sound: the launcher picks SDL's silent audio driver
  # unless one was chosen.
  [[ $command == *SDL_AUDIODRIVER=[a-z]* ]] || expected+="|SDL_AUDIODRIVER=dummy"
  rm -f "$REPORT"
  (cd "$WORK/elsewhere" && eval "env -i PATH=\"\$PATH\" VOLAMO_TEST_REPORT=$REPORT $command") >/dev/null \
    2>"$WORK/err" || status=$?
  [[ $status -eq 7 ]] || { fail "$name: launcher exited $status, not the game's 7: $(cat "$WORK/err")"; return; }
  local want got
  want=$(tr '|' '\n' <<<"$expected" | sort)
  got=$(sort "$REPORT")
  [[ $want == "$got" ]] || fail "$name: the game got
$got
expected
$want"
}

run_case "compat named" "VOLAMO_SDL12COMPAT_DIR=$FAKE_COMPAT $LAUNCHER" \
  "cwd=$DATA|LD_LIBRARY_PATH=$FAKE_COMPAT|$SCALED"
# The launcher's options: none reaches the game, which takes none.
run_case "fullscreen asked for" "VOLAMO_SDL12COMPAT_DIR=$FAKE_COMPAT $LAUNCHER --fullscreen" \
  "cwd=$DATA|LD_LIBRARY_PATH=$FAKE_COMPAT|$SCALED|VOLAMO_FULLSCREEN=1"
run_case "fullscreen asked for on classic SDL" "VOLAMO_SDL12COMPAT_DIR= $LAUNCHER --fullscreen" \
  "cwd=$DATA|VOLAMO_FULLSCREEN=1"
run_case "fullscreen only on request" "VOLAMO_FULLSCREEN=1 VOLAMO_SDL12COMPAT_DIR=$FAKE_COMPAT $LAUNCHER" \
  "cwd=$DATA|LD_LIBRARY_PATH=$FAKE_COMPAT|$SCALED"
for n in 1 2 8; do
  run_case "scale $n" "VOLAMO_SDL12COMPAT_DIR=$FAKE_COMPAT $LAUNCHER --scale $n" \
    "cwd=$DATA|LD_LIBRARY_PATH=$FAKE_COMPAT|SDL12COMPAT_WINDOW_SCALING=$n|SDL12COMPAT_SCALE_METHOD=nearest|$PADS"
done
run_case "scale and fullscreen in either order" \
  "VOLAMO_SDL12COMPAT_DIR=$FAKE_COMPAT $LAUNCHER --scale 5 --fullscreen" \
  "cwd=$DATA|LD_LIBRARY_PATH=$FAKE_COMPAT|SDL12COMPAT_WINDOW_SCALING=5|SDL12COMPAT_SCALE_METHOD=nearest|$PADS|VOLAMO_FULLSCREEN=1"
run_case "the option beats sdl12-compat's scaling setting" \
  "SDL12COMPAT_WINDOW_SCALING=7 VOLAMO_SDL12COMPAT_DIR=$FAKE_COMPAT $LAUNCHER --scale 2" \
  "cwd=$DATA|LD_LIBRARY_PATH=$FAKE_COMPAT|SDL12COMPAT_WINDOW_SCALING=2|SDL12COMPAT_SCALE_METHOD=nearest|$PADS"
run_case "scale on classic SDL" "VOLAMO_SDL12COMPAT_DIR= $LAUNCHER --scale 2" "cwd=$DATA"
# The computer's side reaches the game's pad layer; without the option a
# setting from the environment does not.
for side in left right both; do
  run_case "computer $side" "VOLAMO_SDL12COMPAT_DIR= $LAUNCHER --computer $side" "cwd=$DATA|VOLAMO_COMPUTER=$side"
done
run_case "computer with the other options" \
  "VOLAMO_SDL12COMPAT_DIR=$FAKE_COMPAT $LAUNCHER --scale 2 --computer right --fullscreen" \
  "cwd=$DATA|LD_LIBRARY_PATH=$FAKE_COMPAT|SDL12COMPAT_WINDOW_SCALING=2|SDL12COMPAT_SCALE_METHOD=nearest|$PADS|VOLAMO_FULLSCREEN=1|VOLAMO_COMPUTER=right"
run_case "the last --computer counts" "VOLAMO_SDL12COMPAT_DIR= $LAUNCHER --computer both --computer left" \
  "cwd=$DATA|VOLAMO_COMPUTER=left"
run_case "computer only on request" "VOLAMO_COMPUTER=right VOLAMO_SDL12COMPAT_DIR= $LAUNCHER" "cwd=$DATA"
run_case "compat switched off" "VOLAMO_SDL12COMPAT_DIR= $LAUNCHER" "cwd=$DATA"
run_case "compat folder without the library" "VOLAMO_SDL12COMPAT_DIR=$WORK/empty $LAUNCHER" "cwd=$DATA"
run_case "library path kept behind compat" "LD_LIBRARY_PATH=/opt/lib VOLAMO_SDL12COMPAT_DIR=$FAKE_COMPAT $LAUNCHER" \
  "cwd=$DATA|LD_LIBRARY_PATH=$FAKE_COMPAT:/opt/lib|$SCALED"
run_case "classic keeps the library path" "LD_LIBRARY_PATH=/opt/lib VOLAMO_SDL12COMPAT_DIR= $LAUNCHER" \
  "cwd=$DATA|LD_LIBRARY_PATH=/opt/lib"
run_case "sdl12-compat's own settings win" \
  "SDL12COMPAT_WINDOW_SCALING=2 SDL12COMPAT_SCALE_METHOD=linear SDL12COMPAT_USE_GAME_CONTROLLERS=0 VOLAMO_SDL12COMPAT_DIR=$FAKE_COMPAT $LAUNCHER" \
  "cwd=$DATA|LD_LIBRARY_PATH=$FAKE_COMPAT|SDL12COMPAT_WINDOW_SCALING=2|SDL12COMPAT_SCALE_METHOD=linear|SDL12COMPAT_USE_GAME_CONTROLLERS=0"
run_case "an audio driver chosen by the user" "SDL_AUDIODRIVER=alsa VOLAMO_SDL12COMPAT_DIR= $LAUNCHER" \
  "cwd=$DATA|SDL_AUDIODRIVER=alsa"
run_case "an empty audio driver setting chooses none" "SDL_AUDIODRIVER= VOLAMO_SDL12COMPAT_DIR= $LAUNCHER" \
  "cwd=$DATA"
run_case "where dpkg put it" "PATH=$WORK/dpkg-fake:\$PATH $LAUNCHER" "cwd=$DATA|LD_LIBRARY_PATH=$FAKE_COMPAT|$SCALED"
if [[ -n $MULTIARCH ]]; then
  run_case "dpkg's copy for another architecture" "PATH=$WORK/dpkg-foreign:\$PATH $LAUNCHER" "$ON_KNOWN"
fi
run_case "dpkg without the package" "PATH=$WORK/dpkg-none:\$PATH $LAUNCHER" "$ON_KNOWN"
run_case "through a link on PATH" "PATH=$WORK/path:\$PATH VOLAMO_SDL12COMPAT_DIR= volamo" "cwd=$DATA"
run_case "by a relative path" "VOLAMO_SDL12COMPAT_DIR= ../moved/$BINDIR/volamo" "cwd=$DATA"
# This machine as it is: libsdl1.2-compat is among the test packages.
run_case "this machine's sdl12-compat" "$LAUNCHER" "$ON_KNOWN"

# Wrong use: the usage line on standard error, status 2, the game not
# started. --help: the usage on standard output, status 0.
USAGE='usage: volamo [--fullscreen] [--scale N] [--computer left|right|both] [--help]'
# name | arguments (eval'd) | status | the stream holding the usage line
while IFS='|' read -r name arguments want_status stream; do
  rm -f "$REPORT"
  status=0
  eval "VOLAMO_TEST_REPORT=$REPORT \"\$LAUNCHER\" $arguments" >"$WORK/out" 2>"$WORK/err" || status=$?
  [[ $status -eq $want_status ]] || fail "$name: launcher exited $status, not $want_status"
  [[ ! -e $REPORT ]] || fail "$name: the game was started"
  other=err
  [[ $stream == out ]] || other=out
  grep -qxF "$USAGE" "$WORK/$stream" || fail "$name: no usage line on std$stream: $(cat "$WORK/$stream")"
  [[ $stream == out ]] || [[ $(grep -c . "$WORK/err") -le 2 ]] || fail "$name: more than a reason and the usage line on stderr"
  [[ ! -s $WORK/$other ]] || fail "$name: std$other is not empty: $(cat "$WORK/$other")"
done <<'EOF_USAGE'
help|--help|0|out
help after an option|--scale 2 --help|0|out
unknown option|-x|2|err
unknown long option|--windowed|2|err
an argument|'two words'|2|err
an empty argument|''|2|err
scale 0|--scale 0|2|err
scale 9|--scale 9|2|err
scale not a number|--scale x|2|err
scale with a sign|--scale +2|2|err
scale of two digits|--scale 02|2|err
scale empty|--scale ''|2|err
scale without a value|--scale|2|err
scale value is an option|--scale --fullscreen|2|err
bad option after good ones|--fullscreen --scale 2 -x|2|err
computer none|--computer none|2|err
computer in capitals|--computer LEFT|2|err
computer of two sides|--computer left,right|2|err
computer empty|--computer ''|2|err
computer without a value|--computer|2|err
computer value is an option|--computer --fullscreen|2|err
help after computer|--computer right --help|0|out
EOF_USAGE

# Without its game program the launcher says so and fails.
rm "$P/$LIBEXECDIR/volamo/volamo"
status=0
"$LAUNCHER" >/dev/null 2>"$WORK/err" || status=$?
[[ $status -eq 1 ]] && grep -q '^volamo: the game program .* is missing$' "$WORK/err" ||
  fail "without the game the launcher exited $status: $(cat "$WORK/err")"

if [[ $FAILED -ne 0 ]]; then
  exit 1
fi
echo "installed tree complete, relocatable, launcher behaves"
