#!/bin/bash
# Installs the npm packages pinned by a package-lock.json into a folder of
# the build tree with `npm ci`, again only when the lock file changed:
#   npm-ci.sh [OUT [FROM NAME]]
# OUT (default build-web); FROM the folder of package.json and its lock file
# (default web/tests: puppeteer-core, which the browser tests and the web
# benchmarks drive the browsers with), NAME the folder in OUT (default node).
# web/build.sh installs web/page's (what the page's modules import) into
# OUT/page-node.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
out=$(cd "${1:-$top/build-web}" && pwd)
from=${2:-$here/tests}
node_dir=$out/${3:-node}
first=$(sed -n 's/^    "\(node_modules\/[^"]*\)".*/\1/p' "$from/package-lock.json" | head -n 1)
if ! cmp -s "$from/package-lock.json" "$node_dir/package-lock.json" \
   || [ ! -d "$node_dir/${first:-node_modules}" ]; then
  echo "== npm ci (pinned by ${from#$top/}/package-lock.json)"
  rm -rf "$node_dir"
  mkdir -p "$node_dir"
  cp "$from/package.json" "$from/package-lock.json" "$node_dir/"
  (cd "$node_dir" && npm ci --no-audit --no-fund --loglevel=error)
fi
