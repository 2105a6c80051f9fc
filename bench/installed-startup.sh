#!/usr/bin/env bash
# Start-up of the installed application (/usr/bin/reelquill from the package, a release build with no
# first-frame probe) beside the test build, started the same way with the same project: exec until the
# window carries the project's title ("Sample — ReelQuill": page loaded, project read and shown),
# polled every 10 ms through the X server. Runs alternate; medians, their ratio and the load average.
#   xvfb-run -a -s "-screen 0 1600x1000x24" bench/installed-startup.sh [RUNS] [PROJECT]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}
installed=${REELQUILL_INSTALLED:-/usr/bin/reelquill}
test_build=${REELQUILL_BINARY:-build/test/reelquill}
work=$(mktemp -d)
trap 'rm -rf "$work" 2>/dev/null || true' EXIT
project=${2:-}
if [ -z "$project" ]; then
  printf 'Title: Sample\n\nINT. ROOM - DAY\n\nA line.\n' >"$work/Sample.fountain"
  "$(dirname "$test_build")/reelquill-export" "$work/Sample.fountain" --project "$work/Sample.reelquill"
  project=$work/Sample.reelquill
fi
title="$(basename "$project" .reelquill) — ReelQuill"

shown_ms() {  # BINARY: milliseconds from exec to the titled window
  local start pid ms
  start=$(date +%s%N)
  XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 \
    "$1" "$project" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 3000); do
    if xdotool search --name "^$title\$" >/dev/null 2>&1; then break; fi
    sleep 0.01
  done
  ms=$(( ($(date +%s%N) - start) / 1000000 ))
  kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true
  echo "$ms"
}
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
shown_ms "$installed" >/dev/null; shown_ms "$test_build" >/dev/null  # warm the disk cache
a=(); b=()
for _ in $(seq "$runs"); do a+=("$(shown_ms "$installed")"); b+=("$(shown_ms "$test_build")"); done
ma=$(printf '%s\n' "${a[@]}" | median); mb=$(printf '%s\n' "${b[@]}" | median)
echo "Start-up, exec to the project's window title (median of $runs)"
echo "  installed release build: $ma ms   (${a[*]})"
echo "  test build:              $mb ms   (${b[*]})"
echo "  ratio installed / test:  $(awk "BEGIN {printf \"%.2f\", $ma / $mb}")x"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
