#!/usr/bin/env bash
# Builds the release configuration and its Debian package (CPack), build/release/reelquill_<version>_<arch>.deb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
[ -f build/release/build.ninja ] || cmake --preset release >/dev/null
cmake --build --preset release --target package
ls build/release/reelquill_*.deb
