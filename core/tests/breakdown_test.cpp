/*
 * Tests for scene breakdowns: each test builds a script in the editor's stored JSON form with the
 * small builders below, wraps it with project records in an export payload, and reads it back
 * through parse_export_payload. build_scene_model turns that request into scenes with numbers,
 * cast, mentioned records, pages and eighths. make_report and write_report_pdf then turn the model
 * into tables and a PDF, which poppler reads back. The cases also pin down the string helpers the
 * model leans on: heading parts, cue names, word counts and day or night.
 */
#include <gtest/gtest.h>

#include "breakdown/reports.hpp"
#include "breakdown/scene_model.hpp"
#include "export_payload.hpp"
#include "poppler.hpp"
#include "temp_folder.hpp"

namespace {

using namespace rq::core;

// Escapes only quotes, backslashes and newlines; every other byte, UTF-8 included, is copied
// unchanged, which is enough for the texts these tests build.
std::string json_text(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        // The newline is written as the two characters \n and skipped, so no raw line break lands
        // inside the JSON string.
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

// Inline nodes of the stored form.
std::string text(const std::string& t) { return R"({"type":"text","text":)" + json_text(t) + "}"; }
// A mention node carries its id and label as attrs; the reader takes the label into the block's
// text and records the id with the label's offset.
std::string mention(const std::string& id, const std::string& label) {
    return R"({"type":"mention","attrs":{"id":)" + json_text(id) + R"(,"label":)" + json_text(label) + "}}";
}

// A block: its type, optional attributes and its inline nodes.
std::string block(const std::string& type, const std::vector<std::string>& inlines, const std::string& attrs = "") {
    // `attrs` is raw JSON pasted in unchanged, so callers pass an object literal such as
    // {"synopsis":true}.
    std::string out = R"({"type":")" + type + "\"";
    if (!attrs.empty()) out += R"(,"attrs":)" + attrs;
    out += R"(,"content":[)";
    for (size_t i = 0; i < inlines.size(); ++i) out += (i ? "," : "") + inlines[i];
    return out + "]}";
}
// The common case: a block holding a single text run.
std::string block(const std::string& type, const std::string& t) { return block(type, std::vector<std::string>{text(t)}); }

// `lines` lines of action that is never split across pages.
std::string filler(int lines) {
    std::string t;
    // Words of 60 'x' joined by single spaces, all in one action block.
    for (int i = 0; i < lines; ++i) t += (i ? " " : "") + std::string(60, 'x');
    return block("action", t);
}

// The payload the interface sends: the document, the layout and the records.
export_request request_of(const std::vector<std::string>& blocks, const std::string& fields = "") {
    std::string document = R"({"type":"doc","content":[)";
    for (size_t i = 0; i < blocks.size(); ++i) document += (i ? "," : "") + blocks[i];
    document += "]}";
    // `fields` must be JSON members without braces; they follow "document" inside the payload
    // object.
    auto parsed = parse_export_payload(R"({"document":)" + document + (fields.empty() ? "" : "," + fields) + "}");
    EXPECT_TRUE(parsed) << (parsed ? "" : parsed.error());
    // On a parse failure the expectation above reports the error and an empty request is returned,
    // so the test goes on and fails on its own checks.
    return parsed ? std::move(parsed).value() : export_request{};
}

// Prefixes are normalised (INT./EXT., EXT./INT. and I/E to INT/EXT, EST. to EXT) and upper-cased.
// Runs of spaces collapse, #12A# and [[notes]] are dropped, and an en dash splits like " - ". The
// last separator sets the time, so earlier dashes stay in the location. A leading '.' forces a
// heading without a prefix.
TEST(SceneHeading, ReadsTheUsualAndTheOddForms) {
    struct {
        const char* text;
        scene_heading parts;
    } cases[] = {
        {"INT. BARN - DAY", {"INT", "BARN", "DAY"}},
        {"EXT. HOUSE - KITCHEN - NIGHT", {"EXT", "HOUSE - KITCHEN", "NIGHT"}},
        {"INT./EXT. CAR - MOVING - DAY", {"INT/EXT", "CAR - MOVING", "DAY"}},
        {"INT/EXT CAR - DAY", {"INT/EXT", "CAR", "DAY"}},
        {"EXT./INT. PORCH - DUSK", {"INT/EXT", "PORCH", "DUSK"}},
        {"I/E TRUCK - NIGHT", {"INT/EXT", "TRUCK", "NIGHT"}},
        {"EST. CITY SKYLINE - DAWN", {"EXT", "CITY SKYLINE", "DAWN"}},
        {"int. barn - day", {"INT", "BARN", "DAY"}},
        {"INT. BARN", {"INT", "BARN", ""}},
        {"INT.BARN - NIGHT", {"INT", "BARN", "NIGHT"}},
        {"INT. BARN - CONTINUOUS", {"INT", "BARN", "CONTINUOUS"}},
        {"INT. BARN -- LATER #12A#", {"INT", "BARN", "LATER"}},
        {"  INT.   OLD  BARN   -   NIGHT  ", {"INT", "OLD BARN", "NIGHT"}},
        {"EXT. SAN-MARCO STREET - DAY", {"EXT", "SAN-MARCO STREET", "DAY"}},
        {"EXT. BEACH \u2013 SUNSET", {"EXT", "BEACH", "SUNSET"}},
        {".FLASHBACK", {"", "FLASHBACK", ""}},
        {".INT. BARN - DAY", {"INT", "BARN", "DAY"}},
        {"INTERCUT - PHONE CALL", {"", "INTERCUT", "PHONE CALL"}},
        {"EXTRA ROOM", {"", "EXTRA ROOM", ""}},
        {"INT. BARN [[rewrite]] - DAY", {"INT", "BARN", "DAY"}},
        {"", {"", "", ""}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_scene_heading(c.text), c.parts) << c.text;
    // The scene number is the text between the # signs.
    EXPECT_EQ(heading_scene_number("INT. BARN - DAY #12A#"), "12A");
    EXPECT_EQ(heading_scene_number("INT. BARN - DAY"), "");
}

TEST(SceneModel, CueNamesWordsAndTimesOfDay) {
    // Extensions in parentheses, a leading @ and a trailing ^ are dropped, and the name is
    // upper-cased with spaces collapsed; a cue that is only an extension has no name.
    for (auto [cue, name] : {std::pair{"ANNA (V.O.)", "ANNA"}, {"Anna (cont'd)", "ANNA"}, {"ANNA (O.S.) (CONT'D)", "ANNA"},
                             {"  DR.  SMITH ", "DR. SMITH"}, {"@McCLANE", "MCCLANE"}, {"BOB ^", "BOB"}, {"(V.O.)", ""}})
        EXPECT_EQ(cue_name(cue), name) << cue;
    // Punctuation alone is no word: "--" and "..." count nothing, "It's" counts once, and a line
    // break separates words like a space.
    for (auto [t, words] : {std::pair{"Hello, there.", 2}, {"  It's -- no. ", 2}, {"Ça va?\nOui.", 3}, {"...", 0}})
        EXPECT_EQ(word_count(t), words) << t;
    for (auto [time, dn] : {std::pair{"DAY", "D"}, {"LATE NIGHT", "N"}, {"dusk", "N"}, {"MORNING", "D"},
                            {"CONTINUOUS", ""}, {"", ""}})
        EXPECT_EQ(day_or_night(time), dn) << time;
    // Whole pages come first, then the remainder: 11 eighths is 1 page and 3/8.
    EXPECT_EQ(format_eighths(1), "1/8");
    EXPECT_EQ(format_eighths(8), "1");
    EXPECT_EQ(format_eighths(11), "1 3/8");
}

TEST(SceneModel, ScenesCastMentionsAndRecords) {
    const auto request = request_of(
        {
            block("action", {text("Before any heading: "), mention("c1", "Anna")}),
            block("sceneHeading", {text("INT. Diner - NIGHT")}, R"({"sceneNumber":"5A"})"),
            block("paragraph", {text("Anna meets Bob.")}, R"({"synopsis":true})"),
            block("action", {mention("c1", "Anna"), text(" hands "), mention("p1", "the key"), text(" to "),
                             mention("gone", "Ghost"), text(" and "), mention("Cup", "Cup"), text(".")}),
            block("character", "ANNA (V.O.)"),
            block("dialogue", "Take it, please."),
            block("character", "Bob"),
            block("parenthetical", "(quietly counting every word here)"),
            block("dialogue", "No."),
            block("character", "ANNA (CONT'D)"),
            block("dialogue", "Fine."),
            block("sceneHeading", "EXT. ROAD - DAY"),
            block("action", {mention("p1", "the key"), text(" again, "), mention("p1", "the key"), text(".")}),
            block("sceneHeading", "INT. DINER - LATER"),
        },
        R"("characters":[{"id":"c1","name":"Anna"},{"id":"c2","name":"bob"}],)"
        R"("props":[{"id":"p1","name":"Key"},{"id":"p2","name":"Cup"}],)"
        R"("locations":[{"id":"l1","name":"diner"}])");
    // The reader keeps each mention's id and where its label begins, in characters.
    EXPECT_EQ(request.script.blocks[3].text, "Anna hands the key to Ghost and Cup.");
    // Offsets count characters of the joined text: "Anna hands " is 11, so "the key" starts at 11;
    // adding "the key to " (11) gives 22 and "Ghost and " (10) gives 32.
    EXPECT_EQ(request.script.blocks[3].mentions,
              (std::vector<mention_ref>{{"c1", 0}, {"p1", 11}, {"gone", 22}, {"Cup", 32}}));
    const auto model = build_scene_model(request);
    // The action before the first heading starts no scene, so only the three headings make scenes.
    ASSERT_EQ(model.scenes.size(), 3u);
    const scene& diner = model.scenes[0];
    // `block` is the heading's index among all blocks, counting the action before it.
    EXPECT_EQ(diner.block, 1);
    EXPECT_EQ(diner.number, "5A");
    EXPECT_EQ(diner.heading, "INT. Diner - NIGHT");
    // The parts are upper-cased, while `heading` keeps the text as typed.
    EXPECT_EQ(diner.parts, (scene_heading{"INT", "DINER", "NIGHT"}));
    // The heading's DINER matches the record named "diner" regardless of case.
    EXPECT_EQ(diner.location_id, "l1");
    EXPECT_EQ(diner.synopsis, "Anna meets Bob.");
    ASSERT_EQ(diner.cast.size(), 2u);
    EXPECT_EQ(diner.cast[0].name, "ANNA");
    EXPECT_EQ(diner.cast[0].id, "c1");
    // "ANNA (V.O.)" and "ANNA (CONT'D)" fold into one entry: 2 cues, and "Take it, please." (3)
    // plus "Fine." (1) make 4 words.
    EXPECT_EQ(diner.cast[0].cues, 2);
    EXPECT_EQ(diner.cast[0].words, 4);
    EXPECT_EQ(diner.cast[1].name, "BOB");
    // The cue "Bob" finds the record named "bob".
    EXPECT_EQ(diner.cast[1].id, "c2");
    EXPECT_EQ(diner.cast[1].words, 1);  // the parenthetical does not count
    // "gone" is a deleted record; "Cup" is an older mention that carries the label as its id.
    EXPECT_EQ(diner.characters, std::vector<std::string>{"c1"});
    // The old "Cup" mention resolves to p2, the prop named Cup, and lands after p1.
    EXPECT_EQ(diner.props, (std::vector<std::string>{"p1", "p2"}));
    // The heading's location match goes to location_id, not to this list.
    EXPECT_TRUE(diner.locations.empty());
    // Counted numbers go on counting headings, whatever the numbered ones say.
    EXPECT_EQ(model.scenes[1].number, "2");
    // The key is mentioned twice in scene 2 but listed once.
    EXPECT_EQ(model.scenes[1].props, std::vector<std::string>{"p1"});
    EXPECT_TRUE(model.scenes[1].cast.empty());
    EXPECT_EQ(model.scenes[2].number, "3");
    // "INT. DINER - LATER" matches the same location record again.
    EXPECT_EQ(model.scenes[2].location_id, "l1");

    const std::string json = scene_model_json(model);
    EXPECT_NE(json.find(R"("number":"5A","heading":"INT. Diner - NIGHT","place":"INT","location":"DINER",)"
                        R"("time":"NIGHT","locationId":"l1","page":1,)"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find(R"("cast":[{"name":"ANNA","id":"c1","cues":2,"words":4},{"name":"BOB","id":"c2","cues":1,)"
                        R"("words":1}],"characters":["c1"],"props":["p1","p2"],"locations":[]})"),
              std::string::npos)
        << json;
}

TEST(SceneModel, EighthsAtPageBoundaries) {
    // Standard: 54 rows a page, eight eighths. A: rows 0-26 and the blank lines up to B's heading at
    // row 29 (29 rows, 4.3 eighths); B: one line (1/8 at least); C goes on overleaf, so it takes the rest of
    // page 1 from row 32 (22 rows, 3.3) and page 2 up to D's heading at row 23 (3.4); D ends the script: 1/8.
    const std::vector<std::string> blocks = {
        block("sceneHeading", "INT. A - DAY"), filler(25),
        block("sceneHeading", "INT. B - DAY"),
        block("sceneHeading", "INT. C - DAY"), filler(10), filler(10), filler(10),
        block("sceneHeading", "INT. D - DAY"), filler(3),
    };
    // "pageLayout" picks the layout measured; without it the classic layout of the second half
    // applies.
    const auto standard = build_scene_model(request_of(blocks, R"("pageLayout":"standard")"));
    ASSERT_EQ(standard.scenes.size(), 4u);
    EXPECT_EQ(standard.pages, 2);
    struct expected {
        int page, eighths;
    };
    // B is a single line yet still counts 1/8, as the comment above says.
    const expected standard_scenes[] = {{1, 4}, {1, 1}, {1, 6}, {2, 1}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(standard.scenes[i].page, standard_scenes[i].page) << i;
        EXPECT_EQ(standard.scenes[i].eighths, standard_scenes[i].eighths) << i;
    }

    // Classic: 9.69 in of 0.16 in lines, a blank line after every block and 52 columns, so the filler
    // takes more lines: C has the rest of page 1 from 6.92 in (3.61 in, 3 eighths) and 4.32 in of page 2 up
    // to D (3.6).
    const auto classic = build_scene_model(request_of(blocks));
    ASSERT_EQ(classic.scenes.size(), 4u);
    EXPECT_EQ(classic.pages, 2);
    // The classic layout gives C more space than the standard one: 7 eighths against 6.
    const expected classic_scenes[] = {{1, 4}, {1, 1}, {1, 7}, {2, 1}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(classic.scenes[i].page, classic_scenes[i].page) << i;
        EXPECT_EQ(classic.scenes[i].eighths, classic_scenes[i].eighths) << i;
    }
}

TEST(Reports, TablesFromTheModel) {
    const auto request = request_of(
        {
            block("sceneHeading", "INT. DINER - NIGHT"),
            block("action", {mention("p1", "Key"), text(" on the table; "), mention("c3", "Cara"), text(" sleeps.")}),
            block("character", "ANNA"),
            block("dialogue", "One two three."),
            block("sceneHeading", "EXT. ROAD - CONTINUOUS"),
            block("character", "BOB (O.S.)"),
            block("dialogue", "Four."),
            block("sceneHeading", "INT. DINER - DAY"),
            block("character", "ANNA"),
            block("dialogue", "Five six."),
        },
        R"("title":"Film","characters":[{"id":"c1","name":"Anna"},{"id":"c3","name":"Cara"}],)"
        R"("props":[{"id":"p1","name":"Key"}],"locations":[{"id":"l1","name":"Diner"}],)"
        R"("timeline":[{"title":"Day 1","notes":"Sc. 1 and 3"},{"title":"Day 2","location":"Road","notes":"scene 2"},)"
        R"({"title":"Day 3","notes":"pickups with Cara"}])");
    const auto model = build_scene_model(request);

    // A shorthand for the rows of one report kind, built from the same model and request.
    auto rows = [&](report_kind kind) { return make_report(kind, model, request).rows; };
    using table = std::vector<std::vector<std::string>>;
    EXPECT_EQ(make_report(report_kind::scenes, model, request).title, "Scene list \u2013 Film");
    // CONTINUOUS has no day or night of its own (day_or_night gives ""), yet the row shows N, the
    // night of the scene before it.
    EXPECT_EQ(rows(report_kind::scenes)[1], (std::vector<std::string>{"2", "1", "1/8", "EXT", "ROAD", "CONTINUOUS",
                                                                       "N", "BOB", ""}));
    // CARA has no cue, so she enters the cast only through her mention in the action.
    EXPECT_EQ(rows(report_kind::cast)[0],
              (std::vector<std::string>{"1", "INT. DINER - NIGHT", "1", "1/8", "ANNA", "CARA"}));
    // In this case the rows follow the order in which each character first appears: ANNA has 2
    // scenes (2/8), 2 cues and 3 + 2 = 5 words in scenes 1 and 3; CARA only speaks through a
    // mention, so 0 cues and 0 words.
    EXPECT_EQ(rows(report_kind::characters), (table{{"ANNA", "2", "2/8", "2", "5", "1, 3"},
                                                    {"CARA", "1", "1/8", "0", "0", "1"},
                                                    {"BOB", "1", "1/8", "1", "1", "2"}}));
    EXPECT_EQ(rows(report_kind::props)[0].back(), "Key");
    EXPECT_EQ(rows(report_kind::locations), (table{{"DINER", "1, 3", "2", "2", "0", "0", "1", "1", "2/8"},
                                                   {"ROAD", "2", "1", "0", "1", "0", "0", "1", "1/8"}}));
    // One column for each timeline entry, numbered in order, then the Work and Hold totals.
    const auto dood = make_report(report_kind::dood, model, request);
    EXPECT_EQ(dood.columns, (std::vector<std::string>{"Character", "1 Day 1", "2 Day 2", "3 Day 3", "Work", "Hold"}));
    // Day 1's notes name scenes 1 and 3 and Day 2's name scene 2. Cara works in scene 1 on Day 1
    // and again on Day 3, whose notes name her, so the day between is a hold.
    EXPECT_EQ(dood.rows, (table{{"ANNA", "SWF", "", "", "1", "0"},
                                {"CARA", "SW", "H", "WF", "2", "1"},
                                {"BOB", "", "SWF", "", "1", "0"}}));

    struct {
        const char* text;
        std::vector<std::string> numbers;
    } named[] = {
        {"Sc. 12", {"12"}},
        {"scenes 3, 5A and 7-9", {"3", "5A", "7", "8", "9"}},
        {"#4 & #6", {"4", "6"}},
        {"Scene 14B; lunch at 12", {"14B"}},
        {"screen test 3, second unit", {}},
    };
    // A number counts only after a scene word or a # sign; ranges such as 7-9 expand. "lunch at
    // 12" and "screen test 3" give nothing.
    for (const auto& c : named) EXPECT_EQ(scene_numbers_named(c.text), c.numbers) << c.text;
}

TEST(Reports, PdfReadsBackOnTheProjectsPaper) {
    std::vector<std::string> blocks;
    // 120 scenes of three blocks each fill several pages of the report.
    for (int i = 0; i < 120; ++i) {
        blocks.push_back(block("sceneHeading", "INT. ROOM " + std::to_string(i) + " - DAY"));
        blocks.push_back(block("character", "ZOË"));
        blocks.push_back(block("dialogue", "Hi."));
    }
    temp_folder dir;
    // Standard with letter paper gives 612 x 792 points; classic with no paperSize gives A4.
    for (auto [fields, paper] : {std::pair{R"("pageLayout":"standard","paperSize":"letter")", "612 x 792 pts (letter)"},
                                 std::pair{R"("pageLayout":"classic")", "595.276 x 841.89 pts (A4)"}}) {
        const auto request = request_of(blocks, std::string(R"("title":"Film",)") + fields);
        const auto table = make_report(report_kind::scenes, build_scene_model(request), request);
        string_sink sink;
        ASSERT_TRUE(write_report_pdf(table, request, sink));
        const std::string pdf = dir.file("report.pdf");
        // The bytes go to a file because the poppler tools read from a path.
        temp_folder::put(pdf, sink.bytes());
        EXPECT_EQ(poppler::info(pdf, "Page size"), paper);
        EXPECT_EQ(poppler::info(pdf, "Title"), "Scene list \u2013 Film");
        const std::string text = poppler::run("pdftotext -layout " + poppler::quote(pdf) + " -");
        // Every scene is there, the header on every page, the name outside WinAnsi drawn.
        EXPECT_NE(text.find("ROOM 0"), std::string::npos);
        EXPECT_NE(text.find("ROOM 119"), std::string::npos);
        EXPECT_NE(text.find("ZOË"), std::string::npos);
        const int pages = std::stoi(poppler::info(pdf, "Pages"));
        EXPECT_GE(pages, 3);
        size_t headers = 0;
        // Every match of the "Synopsis" column header is counted, one expected on each page.
        for (size_t at = text.find("Synopsis"); at != std::string::npos; at = text.find("Synopsis", at + 1)) ++headers;
        EXPECT_EQ(headers, static_cast<size_t>(pages));
    }
}

}  // namespace
