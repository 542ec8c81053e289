#!/bin/bash
# What the first `make play` on a fresh machine installs: the packages its
# dependency step would hand to apt-get, read from a dry run of the target
# (make -n runs nothing). They must include sdl12-compat, the runtime the
# launcher plays on for the 960x720 window, beside classic SDL to build
# against; and the step must come before the launcher starts the game.
#
# Usage: play_packages.sh SOURCE_DIR
set -euo pipefail

[[ $# -eq 1 ]] || { echo "usage: $0 SOURCE_DIR" >&2; exit 2; }
SOURCE=$1

fail() { echo "FAIL: $*" >&2; exit 1; }

plan=$(make -n -s -C "$SOURCE" --no-print-directory play) || fail "make -n play failed"
install_line=$(grep -n 'dpkg-query' <<<"$plan" | head -n 1) || fail "make play installs nothing: $plan"
launch_line=$(grep -n 'packaging/volamo$' <<<"$plan" | head -n 1) || fail "make play starts no launcher: $plan"
((${install_line%%:*} < ${launch_line%%:*})) || fail "make play starts the game before installing its packages"

packages=$(sed -n 's/.*for p in \(.*\); do dpkg-query.*/\1/p' <<<"${install_line#*:}")
[[ -n $packages ]] || fail "cannot read the package list from: ${install_line#*:}"
for want in libsdl1.2-compat libsdl1.2-dev cmake make g++; do
  grep -qw -- "$want" <<<"${packages// /$'\n'}" || fail "make play does not install $want (it installs: $packages)"
done
echo "make play installs: $packages"
