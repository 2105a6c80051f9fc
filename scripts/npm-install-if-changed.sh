#!/usr/bin/env bash
# Runs `npm ci` only when package-lock.json differs from the one of the last install, which
# node_modules/.reelquill-lock records by its checksum (a touched but unchanged lock installs nothing).
set -euo pipefail
cd "$(dirname "$0")/.."
stamp=node_modules/.reelquill-lock
sum=$(sha256sum package-lock.json | cut -d' ' -f1)
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$sum" ]; then exit 0; fi
# A tree installed before the checksum was kept: npm's own record, newer than the lock, stands for it.
if [ ! -f "$stamp" ] && [ node_modules/.package-lock.json -nt package-lock.json ]; then
  echo "$sum" >"$stamp"
  exit 0
fi
npm ci --no-audit --no-fund
echo "$sum" >"$stamp"
