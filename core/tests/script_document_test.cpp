/*
 * Checks how stored editor JSON and editor markup are read into a script_document's blocks, and
 * how those blocks come out as plain text. Most tests reduce a document to a table of literal
 * values and compare it whole. Case tables are arrays of unnamed structs checked in a loop, and
 * each case streams its name or input into the failure message. blocks_of and from_json cut the
 * boilerplate: one keeps only type and text, the other turns a failed parse into a failed
 * expectation. PrintTo makes gtest show a mismatched script_block field by field.
 */
#include "script_document.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <utility>

#include "plain_text_export.hpp"
#include "test_data.hpp"

namespace rq::core {
// Found by argument-dependent lookup because script_block lives in rq::core, so gtest uses it
// whenever an EXPECT_EQ on blocks fails. Type, text, marker and indent are always printed. The
// rest is printed only when set, so a default block stays short: a dual character block with no
// level prints as {"character", "B", "", 0, dual}.
void PrintTo(const script_block& b, std::ostream* out) {
    *out << "{" << ::testing::PrintToString(b.type) << ", " << ::testing::PrintToString(b.text) << ", "
         << ::testing::PrintToString(b.marker) << ", " << b.indent;
    if (!b.scene_number.empty()) *out << ", #" << b.scene_number;
    // Each flag is paired with its printed name in an initializer list, and the structured binding
    // takes each pair by value.
    for (auto [set, name] : {std::pair{b.dual, "dual"}, {b.centered, "centered"}, {b.lyrics, "lyrics"},
                             {b.page_break, "pageBreak"}, {b.synopsis, "synopsis"}})
        if (set) *out << ", " << name;
    // A level of 0 counts as no level and is not printed.
    if (b.level) *out << ", level " << b.level;
    *out << "}";
}
}  // namespace rq::core

namespace {

using rq::core::parse_script_document;
using rq::core::parse_script_markup;
using rq::core::script_block;
using rq::core::script_document;

// Drops marker, indent, styles and every attribute, so tests built on it check only the order,
// types and texts of the blocks.
std::vector<std::pair<std::string, std::string>> blocks_of(const script_document& document) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& b : document.blocks) out.emplace_back(b.type, b.text);
    return out;
}

// EXPECT_TRUE is used rather than ASSERT_TRUE because an ASSERT cannot return a value from a
// non-void function. On failure the JSON is reported and an empty document comes back, so the
// caller's own comparison also fails instead of calling value() on an error.
script_document from_json(const std::string& json) {
    auto parsed = parse_script_document(json);
    EXPECT_TRUE(parsed) << json;
    return parsed ? parsed.value() : script_document{};
}

// One block per top-level content entry, whatever the entry is: an action with no content gives
// empty text, and the bare number 42 gives a block with empty type and text.
TEST(ScriptDocument, ElementTextTakesRunsBreaksAndMentions) {
    const auto document = from_json(R"({"type":"doc","content":[
        {"type":"dialogue","content":[{"type":"text","text":"Hello "},{"type":"text","marks":[{"type":"bold"}],"text":"there"}]},
        {"type":"action","content":[{"type":"text","text":"one"},{"type":"hardBreak"},{"type":"text","text":"two"}]},
        {"type":"action","content":[{"type":"mention","attrs":{"id":"John","label":"Johnny","mentionSuggestionChar":"@"}},
                                     {"type":"text","text":" and "},
                                     {"type":"mention","attrs":{"id":"Mary","label":null,"mentionSuggestionChar":"@"}}]},
        {"type":"action","content":[{"type":"emoji","text":"*"},{"type":"image","attrs":{"src":"x"}},{"type":"text","text":"!"}]},
        {"type":"horizontalRule"},
        {"type":"futureBlock","content":[{"type":"text","text":"kept"}]},
        {"type":"action"},
        42
    ]})");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"dialogue", "Hello there"},    // marks do not change the text
        {"action", "one\ntwo"},         // a hard break is a line break
        {"action", "Johnny and Mary"},  // a mention gives its label, else its id
        {"action", "*!"},               // unknown inline nodes give their text, if any
        {"horizontalRule", ""},
        {"futureBlock", "kept"},  // unknown block types keep their place and text
        {"action", ""},
        {"", ""},  // a stray value still takes its place
    };
    EXPECT_EQ(blocks_of(document), expected);
}

// Bold, italic and underline runs are kept beside the text, in characters: adjacent runs with the same
// marks join, other marks and unmarked runs leave nothing, and a multi-byte character counts once.
TEST(ScriptDocument, MarkedRunsBecomeStylesInCharacters) {
    using rq::core::text_style;
    // Style offsets are half-open character ranges. "Café " is 5 characters (6 bytes), so bold
    // starts at 5. "très" and " fort" carry the same bold mark (the link mark is ignored), so they
    // join and end at 5 + 9 = 14. The strike run " x" takes 14..16, the hard break is character
    // 16, and italic-and-underline "so" is 17..19. The mention and the "!" with malformed marks
    // add no style.
    const auto document = from_json(R"({"type":"doc","content":[
        {"type":"action","content":[
            {"type":"text","text":"Café "},
            {"type":"text","marks":[{"type":"bold"}],"text":"très"},
            {"type":"text","marks":[{"type":"bold"},{"type":"link","attrs":{}}],"text":" fort"},
            {"type":"text","marks":[{"type":"strike"}],"text":" x"},
            {"type":"hardBreak"},
            {"type":"text","marks":[{"type":"italic"},{"type":"underline"}],"text":"so"},
            {"type":"mention","attrs":{"id":"m","label":"Maya"}},
            {"type":"text","marks":["bold", {"type":3}],"text":"!"}]},
        {"type":"orderedList","content":[{"type":"listItem","content":[
            {"type":"paragraph","content":[{"type":"text","text":"a "},{"type":"text","marks":[{"type":"italic"}],"text":"b"}]}]}]}
    ]})");
    ASSERT_EQ(document.blocks.size(), 2u);
    EXPECT_EQ(document.blocks[0].text, "Café très fort x\nsoMaya!");
    EXPECT_EQ(document.blocks[0].styles, (std::vector<text_style>{
                                             {5, 14, text_style::bold},
                                             {17, 19, text_style::italic | text_style::underline},
                                         }));
    // In a list item the styles count in the item's text, not its marker.
    EXPECT_EQ(document.blocks[1].styles, (std::vector<text_style>{{2, 3, text_style::italic}}));
}

// The text is pasted into the JSON without escaping, so callers only pass text with no quotes or
// backslashes.
std::string paragraph(const std::string& text) {
    return R"({"type":"paragraph","content":[{"type":"text","text":")" + text + R"("}]})";
}

// Wraps already-built block JSON, comma-separated by the caller, in a listItem node.
std::string item(const std::string& content) {
    return R"({"type":"listItem","content":[)" + content + "]}";
}

// Every kind of block gives its text: lists with their markers, quotes, code, headings, unknown kinds.
TEST(ScriptDocument, BlocksInsideBlocksAreReadInOrderWithTheirListMarkers) {
    using blocks = std::vector<script_block>;
    // Each expected block is {type, text, marker, indent}. The indent adds up the widths of the
    // enclosing markers. In the nested case, "more" sits under "- " at indent 2, the ordered list
    // inside it starts at 2, and "deepest" under "1. " comes to 2 + 3 = 5. A list that opens an
    // item puts its first marker after the item's own, which gives "1. - ", and its later items go
    // to indent 3.
    struct {
        const char* kind;
        std::string json;  // one top-level block
        blocks expected;
    } cases[] = {
        {"ordered list, as the editor stores it",
         R"({"type":"orderedList","attrs":{"start":1,"type":null},"content":[)" +
             item(paragraph("She grabs the key.")) + "," + item(paragraph("Runs.")) + "]}",
         {{"paragraph", "She grabs the key.", "1. ", 0}, {"paragraph", "Runs.", "2. ", 0}}},
        {"ordered list from its start",
         R"({"type":"orderedList","attrs":{"start":9},"content":[)" + item(paragraph("nine")) + "," +
             item(paragraph("ten")) + "]}",
         {{"paragraph", "nine", "9. ", 0}, {"paragraph", "ten", "10. ", 0}}},
        {"ordered list without attributes",
         R"({"type":"orderedList","content":[)" + item(paragraph("one")) + "]}",
         {{"paragraph", "one", "1. ", 0}}},
        {"bullet list, nested lists and a second paragraph",
         R"({"type":"bulletList","content":[)" +
             item(paragraph("outer") + "," + paragraph("more") + R"(,{"type":"orderedList","content":[)" +
                  item(paragraph("inner") + R"(,{"type":"bulletList","content":[)" + item(paragraph("deepest")) +
                       "]}") +
                  "]}") +
             "," + item(paragraph("next")) + "]}",
         {{"paragraph", "outer", "- ", 0},
          {"paragraph", "more", "", 2},
          {"paragraph", "inner", "1. ", 2},
          {"paragraph", "deepest", "- ", 5},
          {"paragraph", "next", "- ", 0}}},
        {"empty list item keeps its marker",
         R"({"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph"}]},)"
         R"({"type":"listItem"}]})",
         {{"paragraph", "", "- ", 0}, {"listItem", "", "- ", 0}}},
        {"a list opening a list item shares its marker",
         R"({"type":"orderedList","content":[)" +
             item(R"({"type":"bulletList","content":[)" + item(paragraph("a")) + "," + item(paragraph("b")) + "]}") +
             "]}",
         {{"paragraph", "a", "1. - ", 0}, {"paragraph", "b", "- ", 3}}},
        {"blockquote",
         R"({"type":"blockquote","content":[)" + paragraph("Said once.") + "," + paragraph("Twice.") + "]}",
         {{"paragraph", "Said once.", "", 0}, {"paragraph", "Twice.", "", 0}}},
        {"code block keeps its line breaks",
         R"({"type":"codeBlock","attrs":{"language":null},"content":[{"type":"text","text":"a = 1\n  b"}]})",
         {{"codeBlock", "a = 1\n  b", "", 0}}},
        {"heading", R"({"type":"heading","attrs":{"level":2},"content":[{"type":"text","text":"ACT TWO"}]})",
         {{.type = "heading", .text = "ACT TWO", .level = 2}}},
        {"unknown container with loose text",
         R"({"type":"callout","content":[{"type":"text","text":"Note:"},)" + paragraph("inside") +
             R"(,{"type":"text","text":"after"}]})",
         {{"callout", "Note:", "", 0}, {"paragraph", "inside", "", 0}, {"callout", "after", "", 0}}},
        {"unknown leaf block with text", R"({"type":"note","text":"kept"})", {{"note", "kept", "", 0}}},
        {"horizontal rule and empty list keep their place", R"({"type":"horizontalRule"})",
         {{"horizontalRule", "", "", 0}}},
        {"empty list", R"({"type":"bulletList","content":[]})", {{"bulletList", "", "", 0}}},
    };
    // Each case is one top-level block, so it is wrapped in a doc node before parsing.
    for (const auto& c : cases)
        EXPECT_EQ(from_json(R"({"type":"doc","content":[)" + c.json + "]}").blocks, c.expected) << c.kind;
}

// The optional attributes, each read on the block type it belongs to, from the stored form and the markup.
TEST(ScriptDocument, OptionalAttributesAreReadOnTheirTypesOnly) {
    using blocks = std::vector<script_block>;
    // Builds a document with a single block of the given type, with the attrs value pasted in as
    // raw JSON.
    auto json = [](const std::string& type, const std::string& attrs) {
        return from_json(R"({"type":"doc","content":[{"type":")" + type + R"(","attrs":)" + attrs + "}]}").blocks;
    };
    // An attribute is kept only with the exact JSON type and only on its own block type.
    // sceneNumber must be a string, dual must be true and not "true", and level must be a whole
    // number from 1 to 6 (3.0 passes, 7 and "2" do not). centered is kept only on action, lyrics
    // on action and dialogue, pageBreak on horizontalRule, and synopsis on paragraph. An attrs
    // array is ignored. In the markup form an attribute's presence is enough, and data-dual=""
    // counts.
    struct {
        blocks read;
        blocks expected;
    } cases[] = {
        {json("sceneHeading", R"({"sceneNumber":"12A"})"), {{.type = "sceneHeading", .scene_number = "12A"}}},
        {json("sceneHeading", R"({"sceneNumber":12})"), {{.type = "sceneHeading"}}},
        {json("character", R"({"dual":true})"), {{.type = "character", .dual = true}}},
        {json("character", R"({"dual":"true"})"), {{.type = "character"}}},
        {json("action", R"({"centered":true,"lyrics":true,"dual":true})"),
         {{.type = "action", .centered = true, .lyrics = true}}},
        {json("dialogue", R"({"centered":true,"lyrics":true})"), {{.type = "dialogue", .lyrics = true}}},
        {json("horizontalRule", R"({"pageBreak":true})"), {{.type = "horizontalRule", .page_break = true}}},
        {json("horizontalRule", R"({"pageBreak":null})"), {{.type = "horizontalRule"}}},
        {json("paragraph", R"({"synopsis":true})"), {{.type = "paragraph", .synopsis = true}}},
        {json("action", R"({"synopsis":true,"sceneNumber":"1"})"), {{.type = "action"}}},
        {json("heading", R"({"level":6})"), {{.type = "heading", .level = 6}}},
        {json("heading", R"({"level":3.0})"), {{.type = "heading", .level = 3}}},
        {json("heading", R"({"level":7})"), {{.type = "heading"}}},
        {json("heading", R"({"level":"2"})"), {{.type = "heading"}}},
        {json("character", R"([true])"), {{.type = "character"}}},
        // A list item's paragraph keeps its own attributes beside its marker.
        {from_json(R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[)"
                   R"({"type":"paragraph","attrs":{"synopsis":true},"content":[{"type":"text","text":"s"}]}]}]}]})")
             .blocks,
         {{.type = "paragraph", .text = "s", .marker = "- ", .synopsis = true}}},
        {parse_script_markup(R"(<div class="scene-heading" data-scene-number="4B">INT. A</div>)"
                             R"(<div class="character" data-dual="">B</div><div class="action" data-centered data-lyrics>)"
                             R"(C</div><hr data-page-break><p data-synopsis>D</p><h3>E</h3><hr>)"
                             R"(<div class="dialogue" data-centered>F</div>)")
             .blocks,
         {{.type = "sceneHeading", .text = "INT. A", .scene_number = "4B"},
          {.type = "character", .text = "B", .dual = true},
          {.type = "action", .text = "C", .centered = true, .lyrics = true},
          {.type = "horizontalRule", .page_break = true},
          {.type = "paragraph", .text = "D", .synopsis = true},
          {.type = "heading", .text = "E", .level = 3},
          {.type = "horizontalRule"},
          {.type = "dialogue", .text = "F"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.read, c.expected);
}

// Builds nesting deep enough to show that reading does not fail and no text is dropped. Below a
// depth limit, inner blocks are no longer split out.
TEST(ScriptDocument, DeepNestingIsReadWithoutRecursionLimitsAndLosesNoText) {
    // Lists nested far deeper than anyone writes: every item is there, the indent stops growing.
    std::string lists = paragraph("bottom");
    // Each of the 60 wrappers is a bulletList whose single item holds a "level" paragraph and then
    // the previous, deeper list. The innermost level holds "bottom".
    for (int level = 0; level < 60; ++level)
        lists = R"({"type":"bulletList","content":[{"type":"listItem","content":[)" + paragraph("level") + "," + lists +
                "]}]}";
    // Quotes nested as deep as the JSON reader allows, with text at two levels.
    std::string quotes = paragraph("deep");
    // 400 nested blockquotes around "deep", with "late" added beside the inner quotes in wrapper
    // 301.
    for (int level = 0; level < 400; ++level)
        quotes = R"({"type":"blockquote","content":[)" + quotes + (level == 300 ? "," + paragraph("late") : "") + "]}";
    const auto document =
        from_json(R"({"type":"doc","content":[)" + lists + "," + quotes + "," + paragraph("after") + "]}");

    std::string text;
    int max_indent = 0;
    for (const auto& b : document.blocks) {
        text += b.text + "|";
        max_indent = std::max(max_indent, b.indent);
    }
    // Worked from the loops: the first 24 levels each give their own block. Levels 25 to 60 and
    // "bottom" are joined with line breaks into one block: 2 written out here, then 34 from the
    // next loop, 60 levels in all. The quote chain collapses to one block, "deep\nlate".
    std::string expected;
    for (int level = 0; level < 24; ++level) expected += "level|";
    expected += "level\nlevel";  // what lies below the deepest level read one by one comes as one block
    for (int level = 24 + 2; level < 60; ++level) expected += "\nlevel";
    expected += "\nbottom|deep\nlate|after|";
    EXPECT_EQ(text, expected);
    EXPECT_LE(max_indent, 24);
}

// None of these inputs has a content array of blocks, yet each one is still a successful parse
// with no blocks. Only text that is not valid JSON makes the parse fail.
TEST(ScriptDocument, DocumentsWithoutABlockListHaveNoBlocks) {
    for (const char* json :
         {"null", "\"<p>markup</p>\"", "{}", R"({"type":"doc"})", R"({"type":"doc","content":{}})", "[1]"})
        EXPECT_TRUE(from_json(json).blocks.empty()) << json;
    EXPECT_FALSE(parse_script_document("{\"type\":"));
}

// Markup is read by class and tag. Entities are decoded (&amp; and &#x32;), comments are skipped,
// a pre/code keeps its line breaks, loose text becomes a paragraph, and an unclosed li ends where
// the next one starts.
TEST(ScriptDocument, MarkupFollowsTheEditorsLoadRules) {
    const auto document = parse_script_markup(
        "<div class=\"scene-heading\">INT. HALL &amp; STAIRS</div>\n  "
        "<div class=\"character extra\">NOT A CHARACTER</div>"
        "<div class=\"character\">JOHN</div>"
        "<div class=\"dialogue\">Hi <strong>there</strong><br>you</div>"
        "<p>See <span data-type=\"mention\" class=\"mention\" data-id=\"Mary\" data-label=\"Mary\">@Mary</span>.</p>"
        "<p><span data-type=\"mention\" data-id=\"Bob\">@Bob</span></p>"
        "<ul><li><p>listed</p></li></ul><hr><h2>Act &#x32;</h2>"
        "<!-- a comment --><pre><code>a\n b</code></pre>loose text"
        "<ol start=\"3\">\n  <li>\n    three</li><li><p>four</p><p>more</p><ul><li>inner<li>again</ul></li></ol>"
        "<blockquote><p>quoted</p>said</blockquote><div class=\"action\"><ul><li>inline</li></ul></div>");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"sceneHeading", "INT. HALL & STAIRS"},
        {"paragraph", "NOT A CHARACTER"},  // only the exact class makes an element
        {"character", "JOHN"},
        {"dialogue", "Hi there\nyou"},
        {"paragraph", "See Mary."},
        {"paragraph", "Bob"},
        {"paragraph", "listed"},
        {"horizontalRule", ""},
        {"heading", "Act 2"},
        {"codeBlock", "a\n b"},
        {"paragraph", "loose text"},
        {"paragraph", "three"},  // loose text in a list item, without the white space before it
        {"paragraph", "four"},
        {"paragraph", "more"},
        {"paragraph", "inner"},
        {"paragraph", "again"},  // an item ends where the next begins
        {"paragraph", "quoted"},
        {"paragraph", "said"},
        {"action", "inline"},  // lists inside an element are part of its text
    };
    EXPECT_EQ(blocks_of(document), expected);
    std::vector<std::pair<std::string, int>> markers;
    for (const auto& b : document.blocks) markers.emplace_back(b.marker, b.indent);
    // Markers follow the list: ol start="3" numbers its items 3. and 4. Later paragraphs of an
    // item get no marker at the item's indent of 3, and the nested ul items sit at 3 as well. The
    // ul inside the action div adds no marker.
    const std::vector<std::pair<std::string, int>> expected_markers = {
        {"", 0}, {"", 0}, {"", 0}, {"", 0}, {"", 0}, {"", 0}, {"- ", 0}, {"", 0}, {"", 0}, {"", 0}, {"", 0},
        {"3. ", 0}, {"4. ", 0}, {"", 3}, {"- ", 3}, {"- ", 3}, {"", 0}, {"", 0}, {"", 0},
    };
    EXPECT_EQ(markers, expected_markers);
}

TEST(PlainTextExport, SampleScriptMatchesTheGoldenFile) {
    // The golden text comes from the test data. Any change to the export format must update
    // sample_script.txt as well.
    auto document = parse_script_document(test_data("sample_script.json"));
    ASSERT_TRUE(document);
    EXPECT_EQ(rq::core::plain_text_export(document.value()), test_data("sample_script.txt"));
}

// script_to_plain_text gives the body, and plain_text_export adds the footer after it. Blocks are
// joined by a blank line and get fixed left indents: 40 spaces for transition, 10 for character, 8
// for parenthetical, 7 for dialogue. The indent goes only before a block's first line, so "(b)"
// starts at column 0. A scene heading keeps its lower case and ends with a newline, and a heading
// before it gives "Title\n\n\n".
TEST(PlainTextExport, BlocksGetTheirIndentsOnlyBeforeTheirText) {
    const std::string footer = "\n\n----------------------------------------\nCreated with ReelQuill\n";
    struct {
        std::vector<script_block> blocks;
        std::string text;
    } cases[] = {
        {{}, ""},
        {{{"transition", "CUT TO:"}}, std::string(40, ' ') + "CUT TO:\n"},
        {{{"dialogue", std::string(200, 'x')}}, "       " + std::string(200, 'x')},  // no wrapping
        {{{"character", "mary"}, {"action", ""}, {"shot", "CLOSE"}}, "          mary\n\n\n\nCLOSE"},
        {{{"parenthetical", "(a)\n(b)"}}, "        (a)\n(b)"},
        {{{"heading", "Title"}, {"sceneHeading", "ext. road"}}, "Title\n\n\next. road\n"},
        // List items: the marker after the indent, the further lines under the text.
        {{{"paragraph", "one\ntwo", "1. ", 2}, {"paragraph", "", "- ", 0}, {"paragraph", "under", "", 3}},
         "  1. one\n     two\n\n- \n\n   under"},
        // Notes and synopses leave no trace, a page break is a form feed, centred lines sit mid 60 columns.
        {{{"action", "a [[n]] b"},
          {"action", "/* x */"},
          {.type = "paragraph", .text = "S", .synopsis = true},
          {"action", "c [[ d"},
          {.type = "horizontalRule", .page_break = true},
          {.type = "action", .text = "END\nab", .centered = true}},
         "a b\n\nc [[ d\n\n\f\n\n" + std::string(28, ' ') + "END\n" + std::string(29, ' ') + "ab"},
    };
    // The same expected text checks both functions, so the only difference between them is the
    // footer.
    for (const auto& c : cases) {
        script_document document{c.blocks};
        EXPECT_EQ(rq::core::script_to_plain_text(document), c.text);
        EXPECT_EQ(rq::core::plain_text_export(document), c.text + footer);
    }
}

}  // namespace
