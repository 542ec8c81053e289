#!/bin/bash
# The engine as another project gets it: installed into a temporary prefix
# and moved, then examples/engine-demo configured and built against it twice,
# once through find_package(ZKEngine) and once through pkg-config, each build
# only able to see the moved tree; each program then plays its scene headless
# and must end by itself with status 0 (on classic SDL, and on sdl12-compat
# when it is installed).
#
# Usage: engine_demo.sh CMAKE BUILD_DIR SOURCE_DIR CXX LIBDIR DATADIR SDL12COMPAT_DIR [PREFIX]
# With PREFIX the engine already installed there (by a package, say) is used
# as it is, BUILD_DIR is not read (give -), and the font is looked for in
# PREFIX/DATADIR/volamo.
set -euo pipefail

[[ $# -eq 7 || $# -eq 8 ]] || { echo "usage: $0 CMAKE BUILD SOURCE CXX LIBDIR DATADIR COMPAT [PREFIX]" >&2; exit 2; }
CMAKE=$1 SOURCE=$(realpath "$3") CXX=$4 LIBDIR=$5 DATADIR=$6 COMPAT=$7 PREFIX=${8:-}

fail() { echo "FAIL: $*" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/volamo-demo.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

if [[ -n $PREFIX ]]; then
  P=$PREFIX
else
  BUILD=$(realpath "$2")
  for component in engine game; do  # the game's share/volamo holds the font
    "$CMAKE" --install "$BUILD" --prefix "$WORK/staged" --component "$component" >"$WORK/install.log" ||
      fail "cmake --install --component $component failed: $(cat "$WORK/install.log")"
  done
  mv "$WORK/staged" "$WORK/moved"
  P=$WORK/moved
fi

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
  env PKG_CONFIG_PATH="$P/$LIBDIR/pkgconfig" "$CMAKE" -S "$SOURCE/examples/engine-demo" -B "$out" \
    -DCMAKE_CXX_COMPILER="$CXX" -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF \
    "$setting" -DENGINE_DEMO_FONT_DIR="$P/$DATADIR/volamo" >"$WORK/$way-configure.log" 2>&1 ||
    fail "$way: configuring the example failed: $(tail -n 20 "$WORK/$way-configure.log")"
  grep -qF -- "-- engine-demo: $expected" "$WORK/$way-configure.log" ||
    fail "$way: the example did not find the engine in $P: $(grep 'engine-demo' "$WORK/$way-configure.log")"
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
