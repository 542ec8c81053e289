#!/usr/bin/env bash
# Long play: the real game in a window on a private Xvfb server, fed random
# presses and releases of the pad's desktop keys (W S Up Down PageUp
# PageDown) for a bounded time. Passes when the game never exits on its own,
# keeps drawing both bats, moves them in answer to the keys, its resident
# memory (resident set) grows by less than 1 % from the end of the warm-up to the
# end of the run, and Escape then ends it with status 0.
#
#   soak.sh [-t SECONDS] [-w WARMUP] [-i SAMPLE] [-s SEED] VOLAMO ASSETS_DIR FRAME_PROBE WM_CLOSE
#
#   -t  length of the random play in seconds (default 600)
#   -w  seconds of play before the reference memory sample (default 60,
#       or a sixth of a run shorter than 2 minutes); start-up, the first
#       serves and points and the X connection's buffers settle in it, and
#       growth is measured from there to the end
#   -i  seconds between memory samples (default: a 60th of the run, 1..10)
#   -s  seed of the key sequence (default 4242); the same seed gives the
#       same sequence of keys, actions and pauses, so a failing run can be
#       replayed (how far it gets depends on the run's length)
#
# Set VOLAMO_E2E_SDL12_COMPAT_DIR to run the game on sdl12-compat.
set -euo pipefail

SOAK_SECONDS=600 SOAK_WARMUP="" SOAK_SAMPLE="" SOAK_SEED=4242
while getopts t:w:i:s: opt; do
  case $opt in
    t) SOAK_SECONDS=$OPTARG ;;
    w) SOAK_WARMUP=$OPTARG ;;
    i) SOAK_SAMPLE=$OPTARG ;;
    s) SOAK_SEED=$OPTARG ;;
    *) echo "usage: $0 [-t SECONDS] [-w WARMUP] [-i SAMPLE] [-s SEED] VOLAMO ASSETS_DIR FRAME_PROBE WM_CLOSE" >&2
       exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[[ $SOAK_SECONDS =~ ^[0-9]+$ ]] || { echo "the run's length must be a whole number of seconds" >&2; exit 2; }
if [[ -z $SOAK_WARMUP ]]; then
  SOAK_WARMUP=60
  ((SOAK_SECONDS >= 120)) || SOAK_WARMUP=$((SOAK_SECONDS / 6))
fi
for v in SOAK_WARMUP SOAK_SEED; do
  [[ ${!v} =~ ^[0-9]+$ ]] || { echo "$v must be a whole number, not '${!v}'" >&2; exit 2; }
done
if [[ -z $SOAK_SAMPLE ]]; then
  SOAK_SAMPLE=$((SOAK_SECONDS / 60))
  ((SOAK_SAMPLE >= 1)) || SOAK_SAMPLE=1
  ((SOAK_SAMPLE <= 10)) || SOAK_SAMPLE=10
fi
if ! [[ $SOAK_SAMPLE =~ ^[0-9]+$ ]] || ((SOAK_SAMPLE < 1)); then
  echo "the sample interval must be a whole number of seconds, 1 or more" >&2
  exit 2
fi
((SOAK_WARMUP + SOAK_SAMPLE <= SOAK_SECONDS)) ||
  { echo "a run of ${SOAK_SECONDS}s leaves no time to measure after a ${SOAK_WARMUP}s warm-up" >&2; exit 2; }

source "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib.sh"
e2e_init soak "$@"

readonly LIMIT_PERCENT=1
readonly KEYS=(w s Up Down Prior Next)

# Resident set of the game in kB, and the anonymous (heap, stacks) part of
# it. smaps_rollup counts the pages by walking the page tables, exactly;
# the VmRSS line of status (the fallback) comes from counters that each
# thread updates in batches, and may lag by some pages.
read_rss() {
  local key value _ rollup=/proc/$GAME_PID/smaps_rollup
  RSS="" RSS_ANON=""
  if [[ -r $rollup ]]; then
    while read -r key value _; do
      case $key in
        Rss:) RSS=$value ;;
        Anonymous:) RSS_ANON=$value ;;
      esac
    done 2>/dev/null <"$rollup" || true
  else
    while read -r key value _; do
      case $key in
        VmRSS:) RSS=$value ;;
        RssAnon:) RSS_ANON=$value ;;
      esac
    done 2>/dev/null <"/proc/$GAME_PID/status" || true
  fi
  [[ -n $RSS ]] || fail "cannot read the game's memory from /proc/$GAME_PID (did it exit?)"
}

# Hundredths of a percent of growth from $1 to $2 kB, printed as a signed
# percentage with two decimals; integer arithmetic only.
growth() {
  local from=$1 to=$2
  GROWTH_BP=$(((to - from) * 10000 / from))
  local sign="+" bp=$GROWTH_BP
  ((bp >= 0)) || { sign="-" bp=$((-bp)); }
  GROWTH_TEXT=$(printf '%s%d.%02d %%' "$sign" $((bp / 100)) $((bp % 100)))
}

# The game must still be running; anything else is a crash or an early exit.
assert_running() {
  game_exited || return 0
  local status=0
  wait "$GAME_PID" || status=$?
  GAME_PID=""
  if ((status > 128)); then
    fail "the game died of signal $((status - 128)) after $(((NOW_MS - PLAY_START_MS) / 1000)) s of play"
  fi
  fail "the game exited on its own with status $status after $(((NOW_MS - PLAY_START_MS) / 1000)) s of play"
}

# A screenshot in which both bats are found; records their rows. A bat
# hidden under the ball, or a frame caught mid-update, just skips the look.
declare -A LEFT_ROWS=() RIGHT_ROWS=()
LOOKS=0 LOOKS_SEEN=0
look_at_bats() {
  LOOKS=$((LOOKS + 1))
  grab
  find_bat "$LEFT_BAT_X" || return 0
  local left=$BAT_TOP
  find_bat "$RIGHT_BAT_X" || return 0
  LEFT_ROWS[$left]=1
  RIGHT_ROWS[$BAT_TOP]=1
  LOOKS_SEEN=$((LOOKS_SEEN + 1))
}

start_game
find_window
focus_window
[[ $(cat "/proc/$GAME_PID/comm" 2>/dev/null) == volamo ]] || fail "process $GAME_PID is not the game"

# Bash's generator, seeded: the sequence depends on the seed alone.
RANDOM=$SOAK_SEED
note "random play for ${SOAK_SECONDS}s, seed $SOAK_SEED, keys ${KEYS[*]}; memory every ${SOAK_SAMPLE}s, reference at ${SOAK_WARMUP}s"

declare -A DOWN=()
PRESSES=0 RELEASES=0 EVENT_NO=0 FIRST_EVENTS=""
SAMPLES=() BASE_RSS="" PEAK_RSS=0
now_ms
PLAY_START_MS=$NOW_MS
END_MS=$((PLAY_START_MS + SOAK_SECONDS * 1000))
NEXT_SAMPLE_MS=$((PLAY_START_MS + SOAK_SAMPLE * 1000))
WARMUP_MS=$((PLAY_START_MS + SOAK_WARMUP * 1000))

sample() {
  local t=$(((NOW_MS - PLAY_START_MS) / 1000))
  read_rss
  SAMPLES+=("$RSS")
  local mark=""
  if [[ -z $BASE_RSS ]] && ((NOW_MS >= WARMUP_MS)); then
    BASE_RSS=$RSS BASE_T=$t mark="  <- reference"
  fi
  if [[ -n $BASE_RSS ]]; then
    ((RSS > PEAK_RSS)) && PEAK_RSS=$RSS
    growth "$BASE_RSS" "$RSS"
    [[ -n $mark ]] || mark="  ($GROWTH_TEXT)"
  fi
  printf '  rss t=%4ds %7d kB (anonymous %d kB)%s\n' "$t" "$RSS" "$RSS_ANON" "$mark"
  look_at_bats
}

while :; do
  now_ms
  ((NOW_MS < END_MS)) || break
  assert_running
  if ((NOW_MS >= NEXT_SAMPLE_MS)); then
    sample
    NEXT_SAMPLE_MS=$((NEXT_SAMPLE_MS + SOAK_SAMPLE * 1000))
    continue
  fi
  # One event: a random key changes state; then a pause of 0..149 ms, so
  # keys are sometimes tapped, sometimes held across many passes.
  key=${KEYS[RANDOM % ${#KEYS[@]}]}
  pause=$((RANDOM % 150))
  if [[ -n ${DOWN[$key]:-} ]]; then
    key_up "$key"
    unset "DOWN[$key]"
    RELEASES=$((RELEASES + 1))
    action=up
  else
    key_down "$key"
    DOWN[$key]=1
    PRESSES=$((PRESSES + 1))
    action=down
  fi
  EVENT_NO=$((EVENT_NO + 1))
  ((EVENT_NO > 10)) || FIRST_EVENTS+=" $key:$action/${pause}ms"
  sleep "$(printf '0.%03d' "$pause")"
done

now_ms
assert_running
sample  # the last sample, at the end of the play
note "sent $PRESSES presses and $RELEASES releases; first events:$FIRST_EVENTS"

# Everything held is let go before Start, as a player would.
for key in "${!DOWN[@]}"; do key_up "$key"; done
key_down Escape
key_up Escape
wait_game_exit 20
assert_no_startup_error

[[ -n $BASE_RSS ]] || fail "no memory sample after the warm-up"
FINAL_RSS=${SAMPLES[-1]}
growth "$BASE_RSS" "$FINAL_RSS"
END_GROWTH_BP=$GROWTH_BP END_TEXT=$GROWTH_TEXT
growth "$BASE_RSS" "$PEAK_RSS"
echo "memory (resident set, kB), ${#SAMPLES[@]} samples: ${SAMPLES[*]}"
printf 'memory: %d kB at %ds (reference), %d kB at the end (%s), peak after the reference %d kB (%s); limit +%d %%\n' \
  "$BASE_RSS" "$BASE_T" "$FINAL_RSS" "$END_TEXT" "$PEAK_RSS" "$GROWTH_TEXT" "$LIMIT_PERCENT"
echo "bats seen in $LOOKS_SEEN of $LOOKS looks: left at ${#LEFT_ROWS[@]} rows, right at ${#RIGHT_ROWS[@]} rows"

((GAME_STATUS == 0)) || fail "Escape ended the game with status $GAME_STATUS, not 0"
((END_GROWTH_BP < LIMIT_PERCENT * 100)) ||
  fail "resident memory grew by $END_TEXT from ${BASE_T}s to the end (limit $LIMIT_PERCENT %)"
((LOOKS_SEEN > 0)) || fail "no screenshot showed both bats"
((${#LEFT_ROWS[@]} >= 2 && ${#RIGHT_ROWS[@]} >= 2)) ||
  fail "the bats did not move with the keys (left at ${#LEFT_ROWS[@]}, right at ${#RIGHT_ROWS[@]} distinct rows)"
echo "soak passed: ${SOAK_SECONDS}s of random play, seed $SOAK_SEED"
