#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) and
# runs each for FUZZ_SECONDS (default 60), starting from a small seed corpus made here.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
out=build/fuzz
mkdir -p "$out/corpus/project_archive"

clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -Icore core/fuzz/project_archive_fuzz.cpp core/project_archive.cpp \
  $(pkg-config --cflags --libs libzip) -o "$out/project_archive_fuzz"

# Seeds: a real project archive and a plain JSON file.
python3 - "$out/corpus/project_archive" <<'PY'
import sys, zipfile, io, os
folder = sys.argv[1]
buffer = io.BytesIO()
with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("project.json", '{"version":2,"metadata":{"title":"Seed"}}')
open(os.path.join(folder, "archive.zip"), "wb").write(buffer.getvalue())
open(os.path.join(folder, "plain.json"), "w").write('{"content":"<p>x</p>"}')
PY

"$out/project_archive_fuzz" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 \
  "$out/corpus/project_archive" 2>&1 | tail -n 12
