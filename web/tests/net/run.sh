#!/bin/bash
# The network tests of online play, after `make web` has made $1 (default
# build-web); `make net-test` runs it, and .ci/run through that. Each part
# is bounded in time (NET_PART_SECONDS, default 600 s, then it is ended and
# fails):
#   0. the network cases' judgements on small fixtures (checks.test.mjs);
#   1. the rig (rig.sh, rig.test.mjs): two namespaces over a vde wire with
#      delay, loss and cuts, proved with a UDP and a WebSocket probe, and
#      rig.sh's cleanup;
#   2. Debian's coturn on 127.0.0.1 with chromium, relay candidates only
#      (turn.test.mjs);
#   3. every game case of this folder (play*.test.mjs: two pages, each
#      browser in a namespace of its own, and two pages through coturn
#      alone), under the rig; where the site has no online play (no
#      online.js) this says so and runs none of them.
# Needs root; without it, or where the machine cannot make namespaces, the
# rig says why and this fails.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
web=$(dirname "$(dirname "$here")")
out=$(cd "${1:-$(dirname "$web")/build-web}" && pwd)
limit=${NET_PART_SECONDS:-600}
export VOLAMO_WEB_BUILD=$out

bash "$web/npm-ci.sh" "$out"
bounded() { timeout --kill-after=20 "$limit" "$@"; }

echo "== the network cases' own checks, on fixtures"
bounded node --test "$here/checks.test.mjs"

echo "== the bad-network rig"
bounded bash "$here/rig.sh" node --test "$here/rig.test.mjs"

echo "== coturn on 127.0.0.1, relay candidates only"
bounded node --test "$here/turn.test.mjs"

games=("$here"/play*.test.mjs)
if [ -f "$out/site/online.js" ]; then
  echo "== two pages over the rig, and through coturn alone: ${games[*]##*/}"
  bounded bash "$here/rig.sh" node --test --test-concurrency=1 "${games[@]}"
else
  # Said, not hidden: the site built here has no online play to test.
  echo "== NOT RUN: ${games[*]##*/}: $out/site has no online play (no online.js)"
fi
