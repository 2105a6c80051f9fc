#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) and
# runs each for FUZZ_SECONDS (default 60), starting from a small seed corpus made here.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
out=build/fuzz
mkdir -p "$out/corpus/project_archive" "$out/corpus/export_payload"
mkdir -p "$out/corpus/fdx"
mkdir -p "$out/corpus/fountain"
mkdir -p "$out/corpus/project_reader"

clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -Icore core/fuzz/project_archive_fuzz.cpp core/project_archive.cpp \
  $(pkg-config --cflags --libs libzip libdeflate zlib) -o "$out/project_archive_fuzz"

fonts=/usr/share/fonts/truetype/dejavu
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -Icore core/fuzz/export_payload_fuzz.cpp core/export_payload.cpp core/script_document.cpp core/script_json.cpp \
  core/plain_text_export.cpp core/pdf_layout.cpp core/pdf_text.cpp core/standard_font_widths.cpp \
  core/bundled_fonts.cpp core/layout/page_options.cpp core/layout/column_wrap.cpp core/layout/standard_format.cpp \
  core/layout/standard_pages.cpp core/layout/standard_text.cpp core/breakdown/scene_model.cpp core/breakdown/reports.cpp core/continued_cues.cpp \
  core/project_reader.cpp core/project_archive.cpp core/file_service.cpp $(pkg-config --cflags --libs libzip libdeflate zlib) \
  core/text/font_catalogue.cpp core/text/line_breaks.cpp core/text/shaping.cpp \
  -DREELQUILL_FONT_MONO="\"$fonts/DejaVuSansMono.ttf\"" -DREELQUILL_FONT_MONO_BOLD="\"$fonts/DejaVuSansMono-Bold.ttf\"" \
  -DREELQUILL_FONT_SANS="\"$fonts/DejaVuSans.ttf\"" -DREELQUILL_FONT_SANS_BOLD="\"$fonts/DejaVuSans-Bold.ttf\"" \
  $(pkg-config --cflags --libs simdjson freetype2 harfbuzz fribidi icu-uc fontconfig) -o "$out/export_payload_fuzz"

clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -Icore core/fuzz/project_reader_fuzz.cpp core/project_reader.cpp core/project_archive.cpp core/file_service.cpp \
  core/export_payload.cpp core/script_document.cpp core/script_json.cpp core/layout/page_options.cpp \
  $(pkg-config --cflags --libs simdjson libzip libdeflate zlib) -o "$out/project_reader_fuzz"

clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -Icore core/fuzz/fdx_fuzz.cpp core/interchange/fdx.cpp \
  $(pkg-config --cflags --libs pugixml) -o "$out/fdx_fuzz"

clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -Icore core/fuzz/fountain_fuzz.cpp core/interchange/fountain.cpp -o "$out/fountain_fuzz"

# Seeds: Fountain with a title page, every element, emphasis, notes and boneyard.
printf 'Title: _The **Night**_\nContact:\n    1 Road\n    Town\n\nINT. GARAGE - NIGHT #1A#\n\nA *car*. **Dust** ***both*** _u_ \\* [[note]] /* bone\n\nyard */\n\nBOB (V.O.) ^\n(beat)\nHi.\n  \n~la la\n\n> THE END <\n\nCUT TO:\n\n.FORCED\n\n!INT. NO\n\n@McCLANE\nYo\n\n# Act\n\n= Synopsis\n\n===\n' \
  > "$out/corpus/fountain/script.fountain"
printf '\xef\xbb\xbfINT. A - DAY\r\n\r\nBOB\r\nHi [[a\r  \rb]]\tthere\r\n' > "$out/corpus/fountain/endings.fountain"

# Seeds: the FDX fixture, and small scripts with dual dialogue, notes, styles and a title page.
cp core/tests/data/sample.fdx "$out/corpus/fdx/sample.fdx"
printf '%s' '<FinalDraft><Content><Paragraph StartsNewPage="Yes"><DualDialogue><Paragraph Type="Character"><Text>A</Text></Paragraph><Paragraph Type="Lyrics"><Text Style="Bold">x[[y]]z</Text></Paragraph></DualDialogue></Paragraph></Content><TitlePage><Content><Paragraph Alignment="Center"><Text>T by x</Text></Paragraph><Paragraph Alignment="Left" TitleField="contact"><Text>c</Text></Paragraph></Content></TitlePage></FinalDraft>' \
  > "$out/corpus/fdx/dual.fdx"

# Seeds: export payloads, with and without a title page, lists, pictures and text beyond WinAnsi.
cp core/tests/data/sample_script.json "$out/corpus/export_payload/document-only.json"
python3 - "$out/corpus/export_payload" core/tests/data/sample_script.json <<'PY'
import sys, os, json
folder, sample = sys.argv[1], json.load(open(sys.argv[2]))
payload = {"title": "Seed ₹", "author": "Ann", "contact": "a\nb", "document": sample,
           "pageLayout": "standard", "paperSize": "a4", "sceneNumbers": True,
           "options": {"includeTitlePage": True, "includeCharacters": True, "includeLocations": True, "includeProps": True},
           "characters": [{"name": "", "photoDataUrl": "data:image/png;base64,AAAA", "description": "Tall ωμέγα " * 30}],
           "locations": [{"name": "Farm", "photoDataUrl": None}], "props": [{"name": "Cup", "description": "x\ny"}]}
open(os.path.join(folder, "full.json"), "w").write(json.dumps(payload, ensure_ascii=False))
open(os.path.join(folder, "bad-flag.json"), "w").write('{"options":{"includeScript":1}}')
scripts = {"type": "doc", "content": [{"type": "action", "content": [{"type": "text", "text": t}]} for t in
           ["क्षत्रिय हिन्दी। दूसरा वाक्य", "مرحبا John ١٢٣ 45", "日本語のテキストです。" * 8, "Cafe\u0301 😀 สวัสดี"]]}
open(os.path.join(folder, "scripts.json"), "w").write(json.dumps({"document": scripts, "pageLayout": "standard"}, ensure_ascii=False))
para = lambda t: {"type": "paragraph", "content": [{"type": "text", "text": t}]}
item = lambda *c: {"type": "listItem", "content": list(c)}
nested = {"type": "doc", "content": [
    {"type": "orderedList", "attrs": {"start": 3}, "content": [item(para("a"), {"type": "bulletList", "content": [item(para("b"))]})]},
    {"type": "blockquote", "content": [para("q"), {"type": "codeBlock", "content": [{"type": "text", "text": "x\n y"}]}]},
    {"type": "callout", "content": [{"type": "text", "text": "t"}, para("u")]}]}
open(os.path.join(folder, "nested.json"), "w").write(json.dumps({"document": nested}))
attrs = lambda t, a, text: {"type": t, "attrs": a, "content": [{"type": "text", "text": text}]}
open(os.path.join(folder, "attributes.json"), "w").write(json.dumps({"pageLayout": "standard", "sceneNumbers": True, "document": {"type": "doc", "content": [
    attrs("sceneHeading", {"sceneNumber": "12A"}, "INT. A [[note]]"), attrs("action", {"centered": True, "lyrics": True}, "a /* b */ c [[ d"),
    {"type": "horizontalRule", "attrs": {"pageBreak": True}}, attrs("paragraph", {"synopsis": True}, "S"), attrs("character", {"dual": True}, "B")]}}))
mention = lambda i, l: {"type": "mention", "attrs": {"id": i, "label": l}}
line = lambda t, *inline: {"type": t, "content": list(inline)}
text = lambda t: {"type": "text", "text": t}
open(os.path.join(folder, "breakdown.json"), "w").write(json.dumps({"pageLayout": "standard", "title": "B", "document": {"type": "doc", "content": [
    line("action", text("Before. "), mention("c1", "Ann")), attrs("sceneHeading", {"sceneNumber": "4A"}, ".i/e. barn -- dusk #4A#"),
    line("action", mention("p1", "Key"), text(" and "), mention("gone", "Gone"), mention("Cup", "Cup")),
    line("character", text("ann (V.O.) (CONT'D) ^")), line("parenthetical", text("(beat)")), line("dialogue", text("Hi, you -- there.")),
    line("sceneHeading", text("EXT. ROAD")), line("sceneHeading", text("INT. HALL - CONTINUOUS"))]},
    "characters": [{"id": "c1", "name": "Ann"}], "props": [{"id": "p1", "name": "Key"}, {"id": 7, "name": "Cup"}],
    "locations": [{"id": "l1", "name": "barn"}], "timeline": [{"title": "Day 1", "notes": "Sc. 4A, 2-3 & #1"}, {"title": 5, "notes": "ANN"}]}))
open(os.path.join(folder, "markup.html"), "w").write('<ol start="2"><li>a<ul><li><p>b</p></ul></li></ol><blockquote>q</blockquote>')
PY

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

# Seeds: the project files the reader's tests share with the interface's loader.
find core/tests/data/project-files -type f ! -name cases.json -exec cp {} "$out/corpus/project_reader/" \;

for target in project_archive project_reader export_payload fdx fountain; do
  echo "-- $target"
  "$out/${target}_fuzz" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 \
    "$out/corpus/$target" 2>&1 | tail -n 12
done
