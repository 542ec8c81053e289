#!/bin/bash
# The engine as another project gets it: the engine alone (not the game)
# installed into a temporary prefix and moved, then the example installed
# with it (DOCDIR/examples/engine-demo, the same files as the source tree's)
# configured from where it is installed and built against it twice, once
# through find_package(ZKEngine) and once through pkg-config, each build only
# able to see the moved tree and taking the font installed with the engine
# (DATADIR/zkengine/fonts); each program then plays its scene headless and
# must end by itself with status 0 (on classic SDL, and on sdl12-compat when
# it is installed).
#
# Usage: engine_demo.sh CMAKE BUILD_DIR SOURCE_DIR CXX LIBDIR DATADIR DOCDIR SDL12COMPAT_DIR [PREFIX]
# (LIBDIR and DATADIR relative to the prefix, DOCDIR the engine's doc folder
# relative to it.) With PREFIX the engine already installed there (by a
# package, say) is used as it is, and BUILD_DIR is not read (give -).
set -euo pipefail

[[ $# -eq 8 || $# -eq 9 ]] || { echo "usage: $0 CMAKE BUILD SOURCE CXX LIBDIR DATADIR DOCDIR COMPAT [PREFIX]" >&2; exit 2; }
CMAKE=$1 SOURCE=$(realpath "$3") CXX=$4 LIBDIR=$5 DATADIR=$6 DOCDIR=$7 COMPAT=$8 PREFIX=${9:-}

fail() { echo "FAIL: $*" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/volamo-demo.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

if [[ -n $PREFIX ]]; then
  P=$PREFIX
else
  BUILD=$(realpath "$2")
  "$CMAKE" --install "$BUILD" --prefix "$WORK/staged" --component engine >"$WORK/install.log" ||
    fail "cmake --install --component engine failed: $(cat "$WORK/install.log")"
  mv "$WORK/staged" "$WORK/moved"
  P=$WORK/moved
fi

EXAMPLE=$P/$DOCDIR/examples/engine-demo FONT=$P/$DATADIR/zkengine/fonts
for f in CMakeLists.txt main.cpp demo-sheet.bmp; do
  cmp -s "$EXAMPLE/$f" "$SOURCE/examples/engine-demo/$f" || fail "the installed example's $f is not examples/engine-demo/$f"
done

# find way | extra configure settings | what the configure step must report
builds=(
  "cmake|-DCMAKE_PREFIX_PATH=$P|ZKEngine 0.1 through find_package, from $P/$LIBDIR/cmake/ZKEngine"
  "pkg-config|-DENGINE_DEMO_FIND=pkg-config|zkengine 0.1 through pkg-config, from $P/$LIBDIR/pkgconfig/"
)
for build in "${builds[@]}"; do
  IFS='|' read -r way setting expected <<<"$build"
  out=$WORK/build-$way
  # PKG_CONFIG_PATH names the engine's tree alone; neither way is given the
  # source or build tree.
  env PKG_CONFIG_PATH="$P/$LIBDIR/pkgconfig" "$CMAKE" -S "$EXAMPLE" -B "$out" \
    -DCMAKE_CXX_COMPILER="$CXX" -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF \
    "$setting" >"$WORK/$way-configure.log" 2>&1 ||
    fail "$way: configuring the example failed: $(tail -n 20 "$WORK/$way-configure.log")"
  grep -qF -- "-- engine-demo: $expected" "$WORK/$way-configure.log" ||
    fail "$way: the example did not find the engine in $P: $(grep 'engine-demo' "$WORK/$way-configure.log")"
  grep -qxF -- "-- engine-demo: the font from $FONT" "$WORK/$way-configure.log" ||
    fail "$way: the example did not take the engine's font from $FONT: $(grep 'engine-demo' "$WORK/$way-configure.log")"
  "$CMAKE" --build "$out" >"$WORK/$way-build.log" 2>&1 ||
    fail "$way: building the example failed: $(tail -n 30 "$WORK/$way-build.log")"
  # Linked against the installed library, not some other copy.
  grep -qF " $P/$LIBDIR/libzkengine.a " "$out/CMakeFiles/engine-demo.dir/link.txt" ||
    fail "$way: the example is not linked with $P/$LIBDIR/libzkengine.a: $(cat "$out/CMakeFiles/engine-demo.dir/link.txt")"

  runtimes=("classic|")
  [[ -e $COMPAT/libSDL-1.2.so.0 ]] && runtimes+=("sdl12-compat|$COMPAT")
  for runtime in "${runtimes[@]}"; do
    IFS='|' read -r name libs <<<"$runtime"
    status=0
    (cd "$out" && env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ${libs:+LD_LIBRARY_PATH=$libs} \
      timeout 60 ./engine-demo) >"$WORK/run.out" 2>"$WORK/run.err" || status=$?
    [[ $status -eq 0 ]] || fail "$way build on $name: engine-demo exited $status: $(cat "$WORK/run.err")"
    grep -q '^engine-demo: .*: as asked$' "$WORK/run.out" ||
      fail "$way build on $name: engine-demo did not report its checks: $(cat "$WORK/run.out")"
    echo "$way build on $name: $(cat "$WORK/run.out")"
  done
done
