#!/bin/bash
# Builds a private Debian armel root holding what the cross build links and
# runs against: classic SDL 1.2 (headers, libSDL.so and the libraries it
# needs at run time), GoogleTest's prebuilt static libraries and the armel C
# and C++ runtimes that qemu-user loads the test programs with.
#
#   tools/cross/armel-sysroot.sh ROOT
#
# Why not `dpkg --add-architecture armel` and libsdl1.2-dev:armel: multiarch
# needs every shared library to have the same version on both
# architectures, and the host's amd64 libraries come partly from
# bookworm-security, which no longer builds armel (libmount1, libblkid1,
# libpcre2-8-0 there are newer than any armel build), while others lag the
# armel point release. Installing SDL for armel would mean downgrading or
# upgrading system libraries under everyone else's feet. Instead apt runs
# here with its own state (empty dpkg status, own lists and cache, armel as
# its only architecture), resolves the armel packages as if on a fresh armel
# machine, and the .debs are unpacked into ROOT. The host's dpkg database
# and architecture list are never touched.
#
# ROOT/.complete records the package set; a root whose record matches is
# kept as it is, so only the first run downloads (about 10 MB).
set -euo pipefail

root=${1:?usage: armel-sysroot.sh ROOT}
mkdir -p "$root"
root=$(cd "$root" && pwd)
# The root is emptied before it is filled: refuse a folder that holds
# anything but an earlier root made here (a mistyped path such as /usr).
if [ ! -e "$root/.complete" ] && [ ! -d "$root/.apt" ] && [ -n "$(ls -A "$root")" ]; then
  echo "armel-sysroot.sh: $root is not empty and is no armel root made by this script" >&2
  exit 1
fi

# Run-time closure of classic SDL plus the C++ runtime and GoogleTest.
# libsdl1.2-dev alone is fetched without its dependencies: those are the
# -dev packages of X11, PulseAudio, ALSA, GL, glib... (150 packages, 80 MB)
# that only matter when building against their headers, which nothing here
# does; linking needs just the shared libraries libSDL itself depends on.
resolved="libc6 libgcc-s1 libstdc++6 libsdl1.2debian libgtest-dev"
headers_only="libsdl1.2-dev"
# The record names this script's own content too, so a changed way of
# making the root makes it again.
record="resolved: $resolved; without dependencies: $headers_only; script: $(sha256sum < "${BASH_SOURCE[0]}" | cut -c1-16)"

if [ -f "$root/.complete" ] && [ "$(cat "$root/.complete")" = "$record" ]; then
  echo "armel root up to date: $root"
  exit 0
fi

apt_dir="$root/.apt"
rm -rf "$apt_dir"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/debs"
: > "$apt_dir/status"
# Same sources and keyrings as the host; everything apt writes stays here.
cat > "$apt_dir/apt.conf" <<EOF
Dir::State "$apt_dir";
Dir::State::lists "$apt_dir/lists";
Dir::State::status "$apt_dir/status";
Dir::State::extended_states "$apt_dir/extended_states";
Dir::Cache "$apt_dir/cache";
APT::Architecture "armel";
APT::Architectures { "armel"; };
APT::Install-Recommends "false";
APT::Install-Suggests "false";
APT::Update::Post-Invoke-Success "";
// The downloads land in this root-owned folder, which the _apt user
// cannot write to.
APT::Sandbox::User "root";
EOF
# -c is read after /etc/apt/apt.conf.d, so nothing there can point apt back
# at the host's state.
apt_private() { apt-get -q -c "$apt_dir/apt.conf" "$@"; }

# A mirror hiccup is retried; nothing here waits on the host's apt locks,
# because none of them is taken.
for attempt in 1 2 3; do
  if apt_private update > "$apt_dir/update.log" 2>&1; then break; fi
  if [ "$attempt" = 3 ]; then cat "$apt_dir/update.log" >&2; exit 1; fi
  sleep 10
done

# shellcheck disable=SC2086  # word-split package lists on purpose
apt_private install --download-only -y $resolved > "$apt_dir/resolve.log"
(cd "$apt_dir/debs" && apt_private download $headers_only > /dev/null)

# Unpack into a fresh tree, then swap it in, so an interrupted run never
# leaves a half-filled root that looks complete.
staging="$root/.staging"
rm -rf "$staging"
mkdir -p "$staging"
count=0
for deb in "$apt_dir"/cache/archives/*.deb "$apt_dir"/debs/*.deb; do
  dpkg-deb -x "$deb" "$staging"
  count=$((count + 1))
done

# Absolute symbolic links (usr/lib/.../libfoo.so -> /lib/...) would point into
# the host once the root is used from outside: make them relative.
while IFS= read -r -d '' link; do
  target=$(readlink "$link")
  case $target in
    /*) ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$staging$target")" "$link" ;;
  esac
done < <(find "$staging" -type l -print0)

# The armel loader reads /etc/ld.so.cache through qemu's prefix; an empty
# one here keeps it from consulting the host's amd64 cache and makes it use
# its built-in multiarch directories, which are inside this root.
mkdir -p "$staging/etc"
: > "$staging/etc/ld.so.cache"

for entry in "$root"/* "$root"/.[!.]*; do
  case ${entry##*/} in
    .apt | .staging | '*' | '.[!.]*') ;;
    *) rm -rf "$entry" ;;
  esac
done
mv "$staging"/* "$root"/
rmdir "$staging"
printf '%s' "$record" > "$root/.complete"
du -sh "$root" | awk -v n="$count" '{print "armel root: " n " packages, " $1 " in " $2}'
