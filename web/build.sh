#!/bin/bash
# Builds the web page of the game into $1 (default build-web):
#   $1/site/   the static files to serve: index.html, page.js, volamo.js,
#              volamo.wasm, volamo.data (the list is web/CMakeLists.txt's),
#              and what makes the page an app that plays offline (web/site.mjs)
# Steps, each skipped when its result is already there and still current:
#   1. Debian's sources of SDL 2 and sdl12-compat, fetched with apt-get source
#      through a private apt configuration in $1/apt (the machine's /etc/apt is
#      only read, for the mirror it already uses), and patched from web/patches;
#   2. SDL 2 built with Emscripten, its public functions named SDL_xxx_REAL;
#   3. sdl12-compat built over it as a static library;
#   4. the project's own CMake with VOLAMO_TARGET=web, which builds the
#      engines and the game against those two and puts the page beside them.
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
# API, timers, and audio, which the game starts (though it plays nothing).
# OpenGL ES (WebGL) is left out; sdl12-compat draws with SDL's software
# renderer. HIDAPI stays for its virtual joystick driver, which lets SDL's
# joystick subsystem start in a browser without the Gamepad API. Haptics,
# sensors, power, locale and URLs (misc), which neither the game nor
# sdl12-compat start, are SDL's stand-ins. Everything is optimised for size
# (-Oz): the page is downloaded.
SDL2_OPTIONS=(
  -DCMAKE_BUILD_TYPE=MinSizeRel "-DCMAKE_C_FLAGS_MINSIZEREL=-Oz -DNDEBUG"
  -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON
  -DSDL_OPENGL=OFF -DSDL_OPENGLES=OFF
  -DSDL_HIDAPI=ON -DSDL_HIDAPI_JOYSTICK=OFF -DSDL_VIRTUAL_JOYSTICK=ON
  -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF -DSDL_DISKAUDIO=OFF -DSDL_CCACHE=OFF
  -DSDL_HAPTIC=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF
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
SDL12_FLAGS=(-Oz -DSDL12COMPAT_STATIC_SDL2 -DSDL_DISABLE_IMMINTRIN_H -Wno-#warnings)
sdl12_key=$(key_of "$prefix/sdl2.stamp" "$out/src/sdl12-compat.stamp" <(printf '%s\n' "${SDL12_FLAGS[@]}"))
if [ ! -f "$prefix/sdl12.stamp" ] || [ "$(cat "$prefix/sdl12.stamp")" != "$sdl12_key" ]; then
  say "building sdl12-compat"
  rm -rf "$prefix/include/SDL" "$prefix/lib/libSDL.a"
  mkdir -p "$prefix/include/SDL" "$out/sdl12-build"
  cp "$out/src/sdl12-compat/include/SDL/"*.h "$prefix/include/SDL/"
  emcc -c "$out/src/sdl12-compat/src/SDL12_compat.c" -o "$out/sdl12-build/SDL12_compat.o" \
    "${SDL12_FLAGS[@]}" -I"$prefix/include/SDL2"
  emar rcs "$prefix/lib/libSDL.a" "$out/sdl12-build/SDL12_compat.o"
  echo "$sdl12_key" > "$prefix/sdl12.stamp"
fi

# --- 4. the game and its page -------------------------------------------------

# The project's own CMake for VOLAMO_TARGET=web, through Emscripten's
# wrapper: web/CMakeLists.txt holds the link options, the preloaded files
# and the site's files, and puts the site together in $out/site.
say "building the game"
# What the page's modules import from npm (web/page/package.json), pinned by
# its lock file, for esbuild to bundle.
bash "$here/npm-ci.sh" "$out" "$here/page" page-node
logged "$out/game-configure.log" emcmake cmake -S "$top" -B "$out/game" -DVOLAMO_TARGET=web \
  -DVOLAMO_WERROR=ON -DVOLAMO_WEB_SDL_PREFIX="$prefix" -DVOLAMO_WEB_SITE_DIR="$out/site" \
  -DVOLAMO_WEB_NODE_MODULES="$out/page-node/node_modules"
cmake --build "$out/game" -j "$jobs" --target site
# The sizes of the two files the page fetches, for its progress bar (a
# server that compresses them sends other lengths).
printf '{"volamo.wasm": %d, "volamo.data": %d}\n' "$(stat -c %s "$out/site/volamo.wasm")" \
  "$(stat -c %s "$out/site/volamo.data")" > "$out/site/sizes.json"
# Last, once every other file is in place: the manifest, the icons and the
# service worker, whose cache is named by a hash of all of them.
node "$here/site.mjs" "$out/site"
say "page ready in $out/site"
