/*
 * Tests the two readers that turn JSON into an export request: parse_export_payload for a payload
 * passed in directly, and read_project_for_export for a stored project file plus caller options.
 * Each test feeds JSON text and checks either the filled-in fields or the exact error string.
 * Table-driven cases stop at the first unexpected success or failure. Payload fields of the wrong
 * type are refused by name, while unknown layout values fall back to defaults. Project files are
 * looser: older files lend only their title.
 */
#include "export_payload.hpp"

#include <gtest/gtest.h>

#include "test_data.hpp"

namespace {

using rq::core::parse_export_payload;
using rq::core::read_project_for_export;

TEST(ExportPayload, ReadsEveryField) {
    // Covers every payload field at once. The contact keeps its newline, a null photo, and an
    // empty props entry.
    auto parsed = parse_export_payload(R"({
        "document": {"type":"doc","content":[{"type":"action","content":[{"type":"text","text":"Go."}]}]},
        "options": {"includeTitlePage":true,"includeScript":false,"includeCharacters":true,"includeLocations":true,"includeProps":true},
        "title": "Film", "author": "Ann", "contact": "a@b.c\n555", "draftDate": "Blue, 3 May",
        "characters": [{"id":"1","name":"John","role":"Lead","photoDataUrl":"data:image/png;base64,AAAA","description":"Tall."}],
        "locations": [{"name":"Farm","photoDataUrl":null}],
        "props": [{}]
    })");
    ASSERT_TRUE(parsed) << parsed.error();
    const auto& r = parsed.value();
    EXPECT_EQ(r.title, "Film");
    EXPECT_EQ(r.author, "Ann");
    EXPECT_EQ(r.contact, "a@b.c\n555");
    EXPECT_EQ(r.draft_date, "Blue, 3 May");
    ASSERT_EQ(r.script.blocks.size(), 1u);
    // The action block's text is built from its inline text node.
    EXPECT_EQ(r.script.blocks[0].text, "Go.");
    EXPECT_TRUE(r.options.title_page && !r.options.script && r.options.characters && r.options.locations &&
                r.options.props);
    ASSERT_EQ(r.characters.size(), 1u);
    EXPECT_EQ(r.characters[0].name, "John");
    // A photo given as a string is kept as a view of the data URL.
    EXPECT_EQ(r.characters[0].photo, std::optional<std::string_view>("data:image/png;base64,AAAA"));
    EXPECT_EQ(r.characters[0].description, "Tall.");
    ASSERT_EQ(r.locations.size(), 1u);
    // A null photoDataUrl leaves the photo empty rather than holding an empty string.
    EXPECT_FALSE(r.locations[0].photo);
    ASSERT_EQ(r.props.size(), 1u);
    // An empty props object still counts as one prop, with an empty name.
    EXPECT_EQ(r.props[0].name, "");
}

// Only the script is included by default. An absent options object, an empty one and null flags
// all give the same defaults.
TEST(ExportPayload, AbsentFlagsAreOffExceptTheScript) {
    struct {
        const char* options;
        bool title_page, script, characters;
    } cases[] = {
        {"", false, true, false},
        {R"(,"options":null)", false, true, false},
        {R"(,"options":{})", false, true, false},
        {R"(,"options":{"includeScript":null,"includeTitlePage":null})", false, true, false},
        {R"(,"options":{"includeScript":false})", false, false, false},
        {R"(,"options":{"includeScript":true,"includeCharacters":true})", false, true, true},
    };
    for (const auto& c : cases) {
        // The options text is spliced after a null document. The first row leaves it out
        // completely, giving {"document":null}.
        auto parsed = parse_export_payload(std::string(R"({"document":null)") + c.options + "}");
        ASSERT_TRUE(parsed) << c.options << ": " << parsed.error();
        EXPECT_EQ(parsed.value().options.title_page, c.title_page) << c.options;
        EXPECT_EQ(parsed.value().options.script, c.script) << c.options;
        EXPECT_EQ(parsed.value().options.characters, c.characters) << c.options;
        // A null document gives an empty block list instead of an error.
        EXPECT_TRUE(parsed.value().script.blocks.empty());
    }
    // A document stored as markup text has no block list: the export prints no script from it.
    auto markup = parse_export_payload(R"({"document":"<div class=\"action\">Hi</div>"})");
    ASSERT_TRUE(markup);
    EXPECT_TRUE(markup.value().script.blocks.empty());
}

// Each fault gives one fixed message. Field errors name the path, with a zero-based index inside
// lists.
TEST(ExportPayload, FaultsAreNamedExactly) {
    struct {
        std::string json;
        std::string error;
    } cases[] = {
        {"", "the export payload is not valid JSON"},
        {"{\"title\":", "the export payload is not valid JSON"},
        {R"({"title":"x"} {})", "the export payload is not valid JSON"},
        {R"({"title":"x",})", "the export payload is not valid JSON"},
        {"{\"characters\":[{\"photoDataUrl\":\"data:\xC3(\"}]}", "the export payload is not valid JSON"},  // bad UTF-8
        {"[]", "the export payload must be a JSON object"},
        {R"({"title":5})", "\"title\" must be a string"},
        {R"({"contact":["x"]})", "\"contact\" must be a string"},
        {R"({"titleNotes":1})", "\"titleNotes\" must be a string"},
        {R"({"document":7})", "\"document\" must be a script document, a string or null"},
        {R"({"document":[]})", "\"document\" must be a script document, a string or null"},
        {R"({"options":true})", "\"options\" must be an object"},
        {R"({"options":{"includeProps":"yes"}})", "\"options.includeProps\" must be true or false"},
        {R"({"options":{"includeScript":0}})", "\"options.includeScript\" must be true or false"},
        {R"({"characters":{}})", "\"characters\" must be a list"},
        {R"({"locations":[{},3]})", "\"locations[1]\" must be an object"},
        {R"({"props":[{"name":1}]})", "\"props[0].name\" must be a string"},
        {R"({"props":[{"description":false}]})", "\"props[0].description\" must be a string"},
        {R"({"characters":[{"photoDataUrl":{}}]})", "\"characters[0].photoDataUrl\" must be a string"},
    };
    for (const auto& c : cases) {
        auto parsed = parse_export_payload(c.json);
        ASSERT_FALSE(parsed) << c.json;
        EXPECT_EQ(parsed.error(), c.error) << c.json;
    }
}

TEST(ExportPayload, ProjectFilesOfBothKinds) {
    const std::string script = test_data("sample_script.json");
    // The second argument carries the caller's section choices. title_page comes back set in the
    // result, since the project file holds no options.
    auto whole = read_project_for_export(
        R"({"version":2,"metadata":{"title":"Film","author":"Ann","contact":"x","draftDate":"May"},"scriptContent":)" + script +
            R"(,"characters":[{"name":"John"}],"moodBoard":[]})",
        {.title_page = true});
    ASSERT_TRUE(whole) << whole.error();
    EXPECT_EQ(whole.value().title, "Film");
    EXPECT_EQ(whole.value().author, "Ann");
    EXPECT_EQ(whole.value().draft_date, "May");
    // The sample script gives six blocks. Unknown keys such as moodBoard are ignored.
    EXPECT_EQ(whole.value().script.blocks.size(), 6u);
    EXPECT_EQ(whole.value().characters.size(), 1u);
    EXPECT_TRUE(whole.value().options.title_page);

    // An older file: its content is the script (markup here), and only its title is used.
    auto older = read_project_for_export(
        R"({"metadata":{"title":"Old","author":"Not used"},"content":"<div class=\"scene-heading\">INT. ROOM</div><p>Hi</p>","characters":[{"name":"x"}]})",
        {});
    ASSERT_TRUE(older) << older.error();
    EXPECT_EQ(older.value().title, "Old");
    EXPECT_EQ(older.value().author, "");
    ASSERT_EQ(older.value().script.blocks.size(), 2u);
    // The div's scene-heading class becomes the "sceneHeading" block type. The bare paragraph
    // becomes the second block.
    EXPECT_EQ(older.value().script.blocks[0].type, "sceneHeading");
    EXPECT_TRUE(older.value().characters.empty());

    // Values of other types read as absent (project_reader_test.cpp); what is no project is refused.
    struct {
        std::string json;
        std::string error;
    } bad[] = {
        {"PK\x03\x04", "the file is neither a ReelQuill project archive nor JSON text"},
        {"\"text\"", "the file does not hold a ReelQuill project"},
        {R"({"version":3,"content":true})", "the file is not a ReelQuill project this version can open (version 3)"},
    };
    for (const auto& c : bad) {
        auto parsed = read_project_for_export(c.json, {});
        ASSERT_FALSE(parsed) << c.json;
        EXPECT_EQ(parsed.error(), c.error) << c.json;
    }
}

// Page settings come from the project metadata. Anything missing, null or unknown leaves the
// default: classic, letter, no scene numbers, two blank lines before headings, and automatic
// continueds on.
TEST(ExportPayload, ProjectPageLayoutIsReadFromTheMetadata) {
    using rq::core::page_layout;
    using rq::core::paper_size;
    struct {
        std::string metadata;
        page_layout layout;
        paper_size paper;
        bool scene_numbers = false;
        int heading_spacing = 2;
        bool auto_contd = true;
    } cases[] = {
        {R"({})", page_layout::classic, paper_size::letter},  // files from before the choice existed
        {R"({"pageLayout":"standard","paperSize":"a4"})", page_layout::standard, paper_size::a4},
        {R"({"pageLayout":"standard","sceneNumbers":true})", page_layout::standard, paper_size::letter, true},
        {R"({"pageLayout":"classic","paperSize":"letter","sceneNumbers":null})", page_layout::classic,
         paper_size::letter},
        // A name from a newer version leaves the default rather than refusing the export.
        {R"({"pageLayout":"stage","paperSize":"legal"})", page_layout::classic, paper_size::letter},
        {R"({"pageLayout":"standard","headingSpacing":1})", page_layout::standard, paper_size::letter, false, 1},
        {R"({"pageLayout":"standard","headingSpacing":3})", page_layout::standard, paper_size::letter, false, 2},
        {R"({"autoContd":false})", page_layout::classic, paper_size::letter, false, 2, false},
        {R"({"autoContd":null})", page_layout::classic, paper_size::letter, false, 2, true},
    };
    for (const auto& c : cases) {
        auto read = read_project_for_export(R"({"version":2,"metadata":)" + c.metadata + "}", {});
        ASSERT_TRUE(read) << read.error();
        EXPECT_EQ(read.value().pages.layout, c.layout) << c.metadata;
        EXPECT_EQ(read.value().pages.standard.paper, c.paper) << c.metadata;
        EXPECT_EQ(read.value().pages.standard.scene_numbers, c.scene_numbers) << c.metadata;
        EXPECT_EQ(read.value().pages.standard.blank_lines_before_heading, c.heading_spacing) << c.metadata;
        EXPECT_EQ(read.value().pages.standard.auto_contd, c.auto_contd) << c.metadata;
    }
    // An older file lends only its title.
    auto older = read_project_for_export(R"({"metadata":{"pageLayout":"standard"},"content":""})", {});
    ASSERT_TRUE(older);
    EXPECT_EQ(older.value().pages.layout, page_layout::classic);
}

// Payload page settings follow the same fallback rules for unknown values. Unlike project
// metadata, a wrong JSON type is refused here.
TEST(ExportPayload, PageLayoutFields) {
    auto standard =
        parse_export_payload(R"({"pageLayout":"standard","paperSize":"a4","sceneNumbers":true,"headingSpacing":1})");
    ASSERT_TRUE(standard) << standard.error();
    EXPECT_EQ(standard.value().pages.layout, rq::core::page_layout::standard);
    EXPECT_EQ(standard.value().pages.standard.paper, rq::core::paper_size::a4);
    EXPECT_TRUE(standard.value().pages.standard.scene_numbers);
    EXPECT_EQ(standard.value().pages.standard.blank_lines_before_heading, 1);

    auto defaults = parse_export_payload(
        R"({"pageLayout":"stage","paperSize":null,"sceneNumbers":null,"headingSpacing":7})");
    ASSERT_TRUE(defaults) << defaults.error();
    EXPECT_EQ(defaults.value().pages.layout, rq::core::page_layout::classic);
    EXPECT_EQ(defaults.value().pages.standard.paper, rq::core::paper_size::letter);
    EXPECT_FALSE(defaults.value().pages.standard.scene_numbers);
    EXPECT_EQ(defaults.value().pages.standard.blank_lines_before_heading, 2);
    EXPECT_TRUE(defaults.value().pages.standard.auto_contd);
    auto no_contd = parse_export_payload(R"({"autoContd":false})");
    ASSERT_TRUE(no_contd) << no_contd.error();
    EXPECT_FALSE(no_contd.value().pages.standard.auto_contd);

    struct {
        const char* json;
        const char* error;
    } bad[] = {
        {R"({"pageLayout":2})", "\"pageLayout\" must be a string"},
        {R"({"paperSize":[]})", "\"paperSize\" must be a string"},
        {R"({"sceneNumbers":"yes"})", "\"sceneNumbers\" must be true or false"},
        {R"({"headingSpacing":"1"})", "\"headingSpacing\" must be 1 or 2"},
        {R"({"autoContd":0})", "\"autoContd\" must be true or false"},
    };
    for (const auto& c : bad) {
        auto parsed = parse_export_payload(c.json);
        ASSERT_FALSE(parsed) << c.json;
        EXPECT_EQ(parsed.error(), c.error) << c.json;
    }
}

}  // namespace
