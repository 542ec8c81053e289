#!/bin/bash
# The web build's tests, after web/build.sh has made $1 (default build-web):
#   1. the glibc-compatible rand() against this machine's glibc, natively;
#   2. the server of `make play-web` over plain HTTP (web/tests/serve.test.mjs)
#      and its rendezvous over WebSocket (web/tests/rendezvous.test.mjs, with
#      a seeded fuzz run of its message reader);
#   3. every browser test file (web/tests/*.test.mjs that launches a browser)
#      once in each browser of VOLAMO_BROWSERS (default: Debian's chromium,
#      then firefox-esr), under node's test runner, with puppeteer-core
#      installed into $1/node by `npm ci` from the lock file in web/tests.
#      A check that a browser cannot make is skipped there, saying why;
#   4. online play between two browsers (web/tests/online.test.mjs, and the
#      page's message readers in node: web/tests/online-messages.test.mjs).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
out=$(cd "${1:-$top/build-web}" && pwd)

echo "== rand() against glibc"
gcc -std=c11 -O2 -Wall -Wextra -Werror -o "$out/glibc_rand_test" \
  "$here/tests/glibc_rand_test.c" "$here/glibc_rand.c"
"$out/glibc_rand_test"

bash "$here/npm-ci.sh" "$out"

echo "== the web server and its rendezvous; the page's readers of online play's messages"
node --test "$here/tests/serve.test.mjs" "$here/tests/rendezvous.test.mjs" "$here/tests/online-messages.test.mjs"

mapfile -t browser_tests < <(grep -l 'launchBrowser' "$here"/tests/*.test.mjs)
for browser in ${VOLAMO_BROWSERS:-chromium firefox}; do
  echo "== the page in headless $browser: ${browser_tests[*]##*/}"
  VOLAMO_BROWSER=$browser VOLAMO_WEB_BUILD=$out node --test "${browser_tests[@]}"
done

# Online play: two pages, each in a browser of its own (the host in
# chromium, the guest in chromium and in firefox-esr), and the server, in a
# network namespace that this run makes (web/tests/netns.sh), so that no
# packet of theirs leaves the machine. It needs root (CI has it); without a
# namespace the test fails, saying why.
echo "== online play, two pages in a network namespace of their own"
unshare --net bash "$here/tests/netns.sh" env VOLAMO_WEB_BUILD="$out" node --test "$here/tests/online.test.mjs"
