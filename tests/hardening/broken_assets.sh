#!/usr/bin/env bash
# The real game binary with one of its five files broken, the other four
# intact, on SDL's dummy video and audio drivers (no window is needed).
#
#   broken_assets.sh VOLAMO ASSETS_DIR content FILE...     missing, empty,
#                                          truncated at half, a directory, and
#                                          random bytes of the same length
#   broken_assets.sh VOLAMO ASSETS_DIR unreadable FILE...  mode 000
#
# FILE... are the game's five files (VOLAMO_ASSETS, cmake/Assets.cmake).
# A broken image (*.bmp) ends the game at start-up with status 1 and exactly
# one line on standard error naming the file. A broken width table (the one
# file that is no image) is no failure: the font falls back to its fixed
# advance and the game runs, until SIGTERM, which the desktop pad turns into
# Start, ends it with status 0 and nothing on standard error.
#
# Mode 000 keeps nobody but root out, so as root the unreadable runs are made
# as the unprivileged user 65534 (setpriv); when that is impossible they are
# skipped (status 77) with the reason.
set -euo pipefail

readonly SKIP=77

# fail, and game_exited for the game started as GAME_PID.
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib.sh"

[[ $# -ge 4 && ($3 == content || $3 == unreadable) ]] ||
  fail "usage: $0 VOLAMO ASSETS_DIR content|unreadable FILE..."
VOLAMO=$(realpath "$1")
ASSETS=$(realpath "$2")
MODE=$3
readonly FILES=("${@:4}")
[[ -x $VOLAMO ]] || fail "game binary $VOLAMO is missing"
for f in "${FILES[@]}"; do
  [[ -f $ASSETS/$f ]] || fail "asset $ASSETS/$f is missing"
done

RUN_DIR=$(mktemp -d "${TMPDIR:-/tmp}/volamo-broken-assets.XXXXXX")
GAME_PID=""
cleanup() {
  local status=$?
  if [[ -n $GAME_PID ]]; then
    kill -KILL "$GAME_PID" 2>/dev/null || true
    wait "$GAME_PID" 2>/dev/null || true
  fi
  if [[ $status -eq 0 || $status -eq $SKIP ]]; then
    chmod -R u+rwX "$RUN_DIR" 2>/dev/null || true
    rm -rf "$RUN_DIR"
  else
    echo "The folders and output of the failed run are kept in $RUN_DIR" >&2
  fi
  exit "$status"
}
trap cleanup EXIT

# How the game is started: directly, or as an unprivileged user.
RUN_AS=()
if [[ $MODE == unreadable && $(id -u) -eq 0 ]]; then
  command -v setpriv >/dev/null ||
    { echo "SKIP: running as root and setpriv (util-linux) is missing, so mode 000 cannot be tested" >&2; exit $SKIP; }
  RUN_AS=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  chmod 755 "$RUN_DIR"
  "${RUN_AS[@]}" test -x "$VOLAMO" ||
    { echo "SKIP: running as root, and user 65534 cannot reach $VOLAMO to test mode 000" >&2; exit $SKIP; }
fi

# Makes a working folder holding copies of the assets with FILE broken as
# VARIANT; prints its path.
make_folder() {
  local file=$1 variant=$2 dir=$RUN_DIR/$1-$2
  mkdir "$dir"
  local f
  for f in "${FILES[@]}"; do cp "$ASSETS/$f" "$dir/"; done
  local size
  size=$(stat -c %s "$ASSETS/$file")
  case $variant in
    missing) rm "$dir/$file" ;;
    empty) : >"$dir/$file" ;;
    half) head -c $((size / 2)) "$ASSETS/$file" >"$dir/$file" ;;
    directory) rm "$dir/$file" && mkdir "$dir/$file" ;;
    random)
      # The same length as the real file, from a fixed seed: every run tries
      # the same bytes.
      perl -e 'srand(20261222); print pack("C*", map { int rand 256 } 1 .. $ARGV[0])' "$size" \
        >"$dir/$file"
      ;;
    unreadable) chmod 000 "$dir/$file" ;;
    *) fail "unknown variant $variant" ;;
  esac
  if ((${#RUN_AS[@]})); then chmod 755 "$dir"; fi
  echo "$dir"
}

# True once SDL has taken over SIGTERM, which it does in SDL_Init: a
# termination request sent from then on becomes a quit event.
catches_term() {
  local mask
  mask=$(awk '/^SigCgt:/ { print $2 }' "/proc/$GAME_PID/status" 2>/dev/null) || return 1
  [[ -n $mask ]] && (((0x$mask >> 14) & 1))
}

# Polls every 20 ms until "$@" succeeds; false after $1 seconds.
poll() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.02
  done
}

# Runs the game in folder $1; sets STATUS and ERR (the file with its
# standard error). With $2 = "plays", the game is let run for half a second
# once started and then sent SIGTERM.
run_game() {
  local dir=$1 expect=$2
  ERR=$dir.err
  (cd "$dir" && exec env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "${RUN_AS[@]}" "$VOLAMO") \
    >"$dir.out" 2>"$ERR" &
  GAME_PID=$!
  if [[ $expect == plays ]]; then
    poll 30 catches_term || game_exited || fail "$dir: the game did not start within 30 s"
    if ! game_exited; then
      sleep 0.5
      kill -TERM "$GAME_PID" 2>/dev/null || true
    fi
  fi
  poll 30 game_exited || fail "$dir: the game did not exit within 30 s"
  STATUS=0
  wait "$GAME_PID" || STATUS=$?
  GAME_PID=""
}

check() {
  local file=$1 variant=$2 dir
  dir=$(make_folder "$file" "$variant")
  if [[ $file != *.bmp ]]; then
    run_game "$dir" plays
    ((STATUS == 0)) || fail "$file $variant: the game ended with status $STATUS, expected 0: $(head -c 2000 "$ERR")"
    [[ ! -s $ERR ]] || fail "$file $variant: the game wrote to standard error: $(head -c 2000 "$ERR")"
    echo "ok  $file $variant: the game ran and quit with status 0"
    return
  fi
  run_game "$dir" fails
  ((STATUS == 1)) || fail "$file $variant: status $STATUS, expected 1: $(head -c 2000 "$ERR")"
  local lines
  lines=$(wc -l <"$ERR")
  if ((lines != 1)) || [[ $(tail -c 1 "$ERR" | od -An -c | tr -d ' ') != '\n' ]]; then
    fail "$file $variant: expected one line on standard error, got $lines: $(head -c 2000 "$ERR")"
  fi
  grep -q "^volamo: cannot load ${file//./\\.}: " "$ERR" ||
    fail "$file $variant: the message does not name the file: $(cat "$ERR")"
  echo "ok  $file $variant: $(cat "$ERR")"
}

if [[ $MODE == unreadable ]]; then
  variants=(unreadable)
  ((${#RUN_AS[@]})) && echo "running as root: the game runs as user 65534 to meet mode 000"
else
  variants=(missing empty half directory random)
fi
for file in "${FILES[@]}"; do
  for variant in "${variants[@]}"; do
    check "$file" "$variant"
  done
done
echo "pass"
