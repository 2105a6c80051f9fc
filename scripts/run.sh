#!/usr/bin/env bash
# Builds the release configuration and starts ReelQuill; arguments go to the application.
# When nothing changed this takes a second or two: the packages are checked only on the first run
# and when the lists of needs change, CMake configures only once (Ninja reconfigures by itself
# when a CMakeLists changes), and npm ci runs only for a changed package-lock.json.
set -euo pipefail
cd "$(dirname "$0")/.."
stamp=build/release/.deps-installed
if [ ! -f "$stamp" ] || [ scripts/install-deps.sh -nt "$stamp" ] || [ package-lock.json -nt "$stamp" ]; then
  scripts/install-deps.sh
  mkdir -p build/release && touch "$stamp"
fi
[ -f build/release/build.ninja ] || cmake --preset release >/dev/null
cmake --build --preset release >/dev/null
exec build/release/reelquill "$@"
