#!/usr/bin/env bash
# Builds the test configuration and runs every test: C++ (CTest), interface (Vitest), end to end
# (the real executable under Xvfb, driven through WebKitWebDriver).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset test >/dev/null
cmake --build --preset test

echo "== C++ tests"
ctest --preset test
echo "== Interface type check and unit tests"
npm run --silent typecheck
npm run --silent test:ui
echo "== End-to-end tests"
xvfb-run -a -s "-screen 0 1600x1000x24" npm run --silent test:e2e
echo "== Fuzzing (${FUZZ_SECONDS:-60} s per target)"
scripts/fuzz.sh
