#!/bin/bash
# Builds the web page of the game into $1 (default build-web):
#   $1/site/   the static files to serve: index.html, volamo.js, volamo.wasm, volamo.data,
#              and what makes the page an app that plays offline (web/site.mjs)
# Steps, each skipped when its result is already there and still current:
#   1. Debian's sources of SDL 2 and sdl12-compat, fetched with apt-get source
#      through a private apt configuration in $1/apt (the machine's /etc/apt is
#      only read, for the mirror it already uses), and patched from web/patches;
#   2. SDL 2 built with Emscripten, its public functions named SDL_xxx_REAL;
#   3. sdl12-compat built over it as a static library;
#   4. the engines and the game through the project's own CMakeLists.txt,
#      linked with those two and glibc's rand(), and the page put beside them.
# Steps 1 to 3 take minutes (SDL 2's configure runs emcc once per check) and
# are kept across runs; a change to the game redoes step 4 alone.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
out=$(mkdir -p "${1:-$top/build-web}" && cd "${1:-$top/build-web}" && pwd)
jobs=${JOBS:-$(nproc)}

# Debian's emscripten runs its JavaScript tools with the machine's node, which
# finds Debian's node modules (acorn and friends) only when told where.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

# The versions the patches are made for: bookworm's SDL 2, and trixie's
# sdl12-compat (bookworm's own sdl12-compat source is no longer downloadable).
SDL2_VERSION=2.26.5+dfsg-1
SDL2_SUITE=bookworm
SDL12_VERSION=1.2.68-3
SDL12_SUITE=trixie

say() { printf '== %s\n' "$*"; }

# Runs a command with its output in the log file $1, shown when it fails.
logged() {
  local log=$1
  shift
  "$@" > "$log" 2>&1 || { tail -n 40 "$log" >&2; echo "failed: $* (all of it in $log)" >&2; return 1; }
}

# A key that changes whenever what a cached step is made from changes.
key_of() { cat "$@" | sha256sum | cut -c1-16; }

# --- 1. sources -------------------------------------------------------------

# The Debian mirror the machine's apt already uses: the first URI of its
# main sources (deb822 .sources files first, then the one-line format).
debian_mirror() {
  local uri
  uri=$(sed -n 's/^URIs:[[:space:]]*\([^[:space:]]*\).*/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null \
        | grep -v security | head -n1 || true)
  if [ -z "$uri" ]; then
    uri=$(sed -n 's/^deb\(-src\)\?[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\?\([^[:space:]]*\).*/\3/p' \
            /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null | grep -v security | head -n1 || true)
  fi
  [ -n "$uri" ] || { echo "no Debian mirror found in /etc/apt" >&2; exit 1; }
  echo "$uri"
}

private_apt() {
  local apt=$out/apt
  mkdir -p "$apt/etc/sources.list.d" "$apt/etc/preferences.d" "$apt/etc/apt.conf.d" \
           "$apt/state/lists/partial" "$apt/cache/archives/partial"
  touch "$apt/state/status"
  local mirror keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  mirror=$(debian_mirror)
  cat > "$apt/etc/sources.list" <<EOF
deb-src [signed-by=$keyring] $mirror $SDL2_SUITE main
deb-src [signed-by=$keyring] $mirror $SDL12_SUITE main
EOF
  # Everything apt reads or writes lives here; as root, apt would otherwise
  # download as the _apt user, who cannot write into the build tree.
  cat > "$apt/apt.conf" <<EOF
Dir::State "$apt/state";
Dir::State::status "$apt/state/status";
Dir::Cache "$apt/cache";
Dir::Etc "$apt/etc";
Dir::Etc::sourcelist "$apt/etc/sources.list";
Dir::Etc::sourceparts "$apt/etc/sources.list.d";
Dir::Etc::parts "$apt/etc/apt.conf.d";
Dir::Etc::preferences "$apt/etc/preferences";
Dir::Etc::preferencesparts "$apt/etc/preferences.d";
APT::Sandbox::User "$(id -un)";
EOF
  echo "$apt/apt.conf"
}

# Unpacks package $1 at version $2 into $out/src/$3 and applies web/patches/$3.
fetch_source() {
  local package=$1 version=$2 name=$3 patches=$here/patches/$3
  local key stamp=$out/src/$name.stamp
  key=$(key_of "$patches"/*.patch <(echo "$package=$version"))
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$key" ]; then return; fi
  say "fetching $package $version"
  local conf
  conf=$(private_apt)
  logged "$out/apt/update.log" env APT_CONFIG="$conf" apt-get -q update
  rm -rf "$out/src/$name" "$out/src/fetch-$name"
  mkdir -p "$out/src/fetch-$name"
  (cd "$out/src/fetch-$name" && logged "$out/apt/source-$name.log" env APT_CONFIG="$conf" apt-get -q source "$package=$version")
  mv "$out/src/fetch-$name/$(cd "$out/src/fetch-$name" && ls -d */ | head -n1)" "$out/src/$name"
  rm -rf "$out/src/fetch-$name"
  local p
  for p in "$patches"/*.patch; do
    patch -d "$out/src/$name" -p1 --quiet --forward < "$p"
  done
  echo "$key" > "$stamp"
}

fetch_source libsdl2 "$SDL2_VERSION" sdl2
fetch_source sdl12-compat "$SDL12_VERSION" sdl12-compat

# --- 2. SDL 2 ---------------------------------------------------------------

prefix=$out/prefix
# What the page needs of SDL 2: video on a canvas, events, keys, the Gamepad
# API, timers. OpenGL ES (WebGL) is left out; sdl12-compat draws with SDL's
# software renderer. HIDAPI stays for its virtual joystick driver, which lets
# SDL's joystick subsystem start in a browser without the Gamepad API.
SDL2_OPTIONS=(
  -DCMAKE_BUILD_TYPE=MinSizeRel
  -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON
  -DSDL_OPENGL=OFF -DSDL_OPENGLES=OFF
  -DSDL_HIDAPI=ON -DSDL_HIDAPI_JOYSTICK=OFF -DSDL_VIRTUAL_JOYSTICK=ON
  -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF -DSDL_DISKAUDIO=OFF -DSDL_CCACHE=OFF
  -DCMAKE_C_FLAGS=-DSDL_REAL_NAMES
  -DCMAKE_INSTALL_PREFIX="$prefix"
)
sdl2_key=$(key_of "$out/src/sdl2.stamp" <(printf '%s\n' "${SDL2_OPTIONS[@]}"))
if [ ! -f "$prefix/sdl2.stamp" ] || [ "$(cat "$prefix/sdl2.stamp")" != "$sdl2_key" ]; then
  say "building SDL 2 (its configure runs for minutes)"
  rm -rf "$out/sdl2-build" "$prefix"
  logged "$out/sdl2-configure.log" emcmake cmake -S "$out/src/sdl2" -B "$out/sdl2-build" "${SDL2_OPTIONS[@]}"
  logged "$out/sdl2-build.log" cmake --build "$out/sdl2-build" -j "$jobs"
  logged "$out/sdl2-install.log" cmake --install "$out/sdl2-build"
  echo "$sdl2_key" > "$prefix/sdl2.stamp"
fi

# --- 3. sdl12-compat --------------------------------------------------------

# One source file; compiled here rather than through its CMakeLists.txt, which
# only knows how to make a shared library.
sdl12_key=$(key_of "$prefix/sdl2.stamp" "$out/src/sdl12-compat.stamp")
if [ ! -f "$prefix/sdl12.stamp" ] || [ "$(cat "$prefix/sdl12.stamp")" != "$sdl12_key" ]; then
  say "building sdl12-compat"
  rm -rf "$prefix/include/SDL" "$prefix/lib/libSDL.a"
  mkdir -p "$prefix/include/SDL" "$out/sdl12-build"
  cp "$out/src/sdl12-compat/include/SDL/"*.h "$prefix/include/SDL/"
  emcc -Os -c "$out/src/sdl12-compat/src/SDL12_compat.c" -o "$out/sdl12-build/SDL12_compat.o" \
    -DSDL12COMPAT_STATIC_SDL2 -DSDL_DISABLE_IMMINTRIN_H -I"$prefix/include/SDL2" -Wno-#warnings
  emar rcs "$prefix/lib/libSDL.a" "$out/sdl12-build/SDL12_compat.o"
  echo "$sdl12_key" > "$prefix/sdl12.stamp"
fi

# --- 4. the game and its page -------------------------------------------------

say "building the game"
mkdir -p "$out/rand"
emcc -O2 -c "$here/glibc_rand.c" -o "$out/rand/glibc_rand.o"

# Linked into the game: Asyncify, so that SDL_Delay in the game's blocking loop
# gives the browser its turn; the five files at the root of the program's file
# system, its working folder; a factory the page calls once per game.
link_flags=(
  "$out/rand/glibc_rand.o"
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=16384
  -sENVIRONMENT=web -sMODULARIZE=1 -sEXPORT_NAME=createVolamo
  -sEXIT_RUNTIME=1 -sEXPORTED_RUNTIME_METHODS=ENV
  --preload-file "$top/assets/board.bmp@/board.bmp"
  --preload-file "$top/assets/ball.bmp@/ball.bmp"
  --preload-file "$top/assets/bat.bmp@/bat.bmp"
  --preload-file "$top/assets/vera.bmp@/vera.bmp"
  --preload-file "$top/assets/vera.dat@/vera.dat"
)
# The desktop's pad layer (keys, up to two gamepads), not the handheld's
# joystick 0, whatever a cross build would otherwise choose. Warnings stay
# errors, except clang's for options that mean nothing for WebAssembly (such
# as -fno-semantic-interposition, given for the desktop's shared objects).
logged "$out/game-configure.log" emcmake cmake -S "$top" -B "$out/game" -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=MinSizeRel \
  -DVOLAMO_WERROR=ON -DVOLAMO_DESKTOP_PADS=ON -DCMAKE_CXX_FLAGS=-Wno-unused-command-line-argument \
  -DSDL_INCLUDE_DIR="$prefix/include/SDL" \
  -DSDL_LIBRARY_TEMP="$prefix/lib/libSDL.a;$prefix/lib/libSDL2.a" \
  -DSDL_LIBRARY="$prefix/lib/libSDL.a;$prefix/lib/libSDL2.a" \
  -DCMAKE_EXE_LINKER_FLAGS="${link_flags[*]}"
cmake --build "$out/game" -j "$jobs" --target volamo_game

# The page's program is linked here from the web build's own entry,
# web/main.cpp (the game's main() and the functions the page asks the game
# through), with the game's and engines' libraries and the flags above.
em++ -std=c++17 -Os -DNDEBUG -Wall -Wextra -Werror -Wno-unused-command-line-argument \
  -I"$top/game" -I"$top/engine" -I"$prefix/include/SDL" "$here/main.cpp" \
  "$out/game/game/libvolamo_game.a" "$out/game/libzkengine.a" "$prefix/lib/libSDL.a" "$prefix/lib/libSDL2.a" \
  "${link_flags[@]}" -sEXPORTED_FUNCTIONS=_main,_volamo_bat_centre -o "$out/game/volamo.js"

site=$out/site
mkdir -p "$site"
cp "$out/game/volamo.js" "$out/game/volamo.wasm" "$out/game/volamo.data" "$site/"
cp "$here/page/index.html" "$here/page/page.js" "$site/"
# The decoded sizes of the two files the page fetches, for its progress bar
# (a server that compresses them sends other lengths).
printf '{"volamo.wasm": %d, "volamo.data": %d}\n' "$(stat -c %s "$site/volamo.wasm")" \
  "$(stat -c %s "$site/volamo.data")" > "$site/sizes.json"
node "$here/site.mjs" "$site"  # manifest, icons, service worker: installable, offline
say "page ready in $site"
