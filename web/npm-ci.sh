#!/bin/bash
# Installs puppeteer-core, pinned by web/tests/package-lock.json, into
# $1/node (default build-web/node) with `npm ci`, again only when the lock
# file changed: what the browser tests and the web benchmarks drive the
# browsers with.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
out=$(cd "${1:-$top/build-web}" && pwd)
node_dir=$out/node
if ! cmp -s "$here/tests/package-lock.json" "$node_dir/package-lock.json" \
   || [ ! -d "$node_dir/node_modules/puppeteer-core" ]; then
  echo "== npm ci (puppeteer-core, pinned by web/tests/package-lock.json)"
  rm -rf "$node_dir"
  mkdir -p "$node_dir"
  cp "$here/tests/package.json" "$here/tests/package-lock.json" "$node_dir/"
  (cd "$node_dir" && npm ci --no-audit --no-fund --loglevel=error)
fi
