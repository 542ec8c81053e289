#!/usr/bin/env bash
# How the computer player plays and what it costs, one line each:
#   bench/computer.sh BUILD_DIR
# BUILD_DIR holds an optimised build of bench/ (computer_play, pass_driver).
# Headless on SDL's dummy drivers and the fake clock, so every figure
# repeats from run to run for the same seed (COMPUTER_SEED, default 1):
#   - its return rate against a player who returns every ball, over 1,000
#     serves (computer_play rate);
#   - balls served straight at the middle of its bat, 300 of them, every one
#     with another seed (computer_play straight);
#   - computer against computer for 10 minutes of game time: each side's
#     points and returns, the mean and longest rally (computer_play match);
#   - instructions per pass under callgrind of everything the pad layer
#     calls in the computer (pad::computer::*, its player's decisions
#     included), with the computer playing both sides and with it off, at
#     32 bpp: the difference of a 1,200- and a 200-pass run over 1,000
#     passes.
set -euo pipefail

build=${1:?usage: bench/computer.sh BUILD_DIR}
bin="$build/bench"
for program in computer_play pass_driver; do
  [ -x "$bin/$program" ] || { echo "bench: $bin/$program is missing" >&2; exit 1; }
done
command -v valgrind >/dev/null || { echo "bench: valgrind is missing" >&2; exit 1; }
seed=${COMPUTER_SEED:-1}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

echo "computer player (seed $seed):"
echo "  against a player who returns every ball: $("$bin/computer_play" rate 1000 "$seed")"
echo "  served straight at its bat: $("$bin/computer_play" straight 300 "$seed")"
echo "  against itself: $("$bin/computer_play" match 10 "$seed")"

instructions() { awk '/^(summary|totals):/ { n = $2 } END { print n }' "$1"; }
# Instructions inside pad::computer::* over a run of $2 passes, computer $1.
counted() {
  local sides=$1 passes=$2 file="$out/computer_$1_$2.cg"
  VOLAMO_COMPUTER=$sides VOLAMO_COMPUTER_SEED=$seed \
    valgrind --tool=callgrind --collect-atstart=no --toggle-collect='pad::computer::*' \
    --callgrind-out-file="$file" "$bin/pass_driver" 32 "$passes" >/dev/null 2>"$file.log"
  instructions "$file"
}
for sides in both ""; do
  a=$(counted "$sides" 200)
  b=$(counted "$sides" 1200)
  echo "  instructions a pass in pad::computer::*, computer ${sides:-off}: $(( (b - a) / 1000 ))"
done
