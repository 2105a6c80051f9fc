#include "script_json.hpp"

#include <gtest/gtest.h>

#include "test_data.hpp"

namespace {

using namespace rq::core;

script_document read_back(const std::string& json) {
    auto parsed = parse_script_document(json);
    EXPECT_TRUE(parsed) << json;
    return parsed ? parsed.value() : script_document{};
}

// The editor's own file comes out exactly as the editor wrote it.
TEST(ScriptJson, WritesTheEditorsStoredForm) {
    std::string sample = test_data("sample_script.json");
    while (!sample.empty() && (sample.back() == '\n' || sample.back() == '\r')) sample.pop_back();
    EXPECT_EQ(to_stored_json(read_back(sample)), sample);

    script_document styled{{{.type = "sceneHeading", .text = "INT. A", .scene_number = "1A"},
                            {.type = "action",
                             .text = "a bc\nd",
                             .styles = {{2, 3, text_style::bold | text_style::underline}, {3, 4, text_style::italic}},
                             .centered = true},
                            {.type = "horizontalRule", .page_break = true},
                            {.type = "heading", .text = "ONE", .level = 2}}};
    EXPECT_EQ(to_stored_json(styled),
              R"({"type":"doc","content":[{"type":"sceneHeading","attrs":{"sceneNumber":"1A"},"content":[)"
              R"({"type":"text","text":"INT. A"}]},{"type":"action","attrs":{"centered":true},"content":[)"
              R"({"type":"text","text":"a "},{"type":"text","marks":[{"type":"bold"},{"type":"underline"}],"text":"b"},)"
              R"({"type":"text","marks":[{"type":"italic"}],"text":"c"},{"type":"hardBreak"},{"type":"text","text":"d"}]},)"
              R"({"type":"horizontalRule","attrs":{"pageBreak":true}},)"
              R"({"type":"heading","attrs":{"level":2},"content":[{"type":"text","text":"ONE"}]}]})");
}

TEST(ScriptJson, DocumentsComeBackAsTheyWere) {
    using blocks = std::vector<script_block>;
    constexpr unsigned all = text_style::bold | text_style::italic | text_style::underline;
    const blocks cases[] = {
        {{"action", ""}},
        {{"sceneHeading", "EXT. ROAD - NIGHT"}, {"action", "\n\nTwo breaks first,\nand one\n"}, {"paragraph", ""}},
        {{.type = "sceneHeading", .text = "INT. HALL", .scene_number = "12A"},
         {.type = "character", .text = "ANN"},
         {.type = "dialogue", .text = "Hi."},
         {.type = "character", .text = "BOB", .dual = true},
         {.type = "parenthetical", .text = "(low)"},
         {.type = "dialogue", .text = "La la\nla", .lyrics = true},
         {.type = "action", .text = "THE END", .centered = true, .lyrics = true},
         {.type = "horizontalRule", .page_break = true},
         {.type = "horizontalRule"},
         {.type = "paragraph", .text = "She finds the key.", .synopsis = true},
         {.type = "heading", .text = "ACT ONE", .level = 1},
         {.type = "heading", .text = "Scene", .level = 6},
         {"transition", "CUT TO:"},
         {"shot", "CLOSE ON"}},
        // Styles count characters, not bytes, and end at a line break or beside another style.
        {{.type = "action",
          .text = "Café ω x\n€y [[note]] /* bone */",
          .styles = {{0, 4, text_style::bold}, {5, 6, all}, {6, 7, text_style::italic}, {9, 10, text_style::underline}}},
         {.type = "dialogue", .text = "😀 go", .styles = {{0, 1, text_style::italic}, {2, 4, text_style::bold}}}},
        // Characters JSON must escape.
        {{"action", "quote \" backslash \\ tab \t cr \r nul " + std::string(1, '\0') + " \x01\x1f\x7f \u2028 </script>"}},
        // A code block keeps its line breaks in its text.
        {{"codeBlock", "a = 1\n  b"}},
    };
    for (const auto& c : cases) {
        const std::string json = to_stored_json({c});
        EXPECT_EQ(read_back(json).blocks, c) << json;
    }
}

// Whatever the text, the output is JSON: bytes that are no UTF-8 become U+FFFD, one for each.
TEST(ScriptJson, InvalidUtf8BecomesReplacementCharacters) {
    const struct {
        std::string text;
        std::string read;
    } cases[] = {
        {"a\xff" "b", "a\uFFFD" "b"},
        {"\x80\x80x", "\uFFFD\uFFFDx"},              // continuation bytes alone
        {"\xe2\x82", "\uFFFD\uFFFD"},                // a sequence cut short at the end
        {"\xe2\x82z", "\uFFFD\uFFFDz"},              // and before a character
        {"\xc0\xaf", "\uFFFD\uFFFD"},                // an overlong form
        {"\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD"},      // a surrogate
        {"\xf4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},    // a four-byte character is kept
    };
    for (const auto& c : cases) {
        const auto read = read_back(to_stored_json({{{"action", c.text}}})).blocks;
        ASSERT_EQ(read.size(), 1u);
        EXPECT_EQ(read[0].text, c.read) << testing::PrintToString(c.text);
    }
    // A style beside broken bytes stays inside the text.
    const auto styled = to_stored_json({{{.type = "action", .text = "\xff\xfe" "ab", .styles = {{1, 3, text_style::bold}}}}});
    EXPECT_TRUE(parse_script_document(styled)) << styled;
}

// What the editor cannot load is never written: other types become action, and a document needs a block.
TEST(ScriptJson, OnlyTheEditorsTypesAreWritten) {
    const script_document unknown{{{"futureBlock", "kept"}, {"", "stray"}, {"bulletList", "x"}, {"sceneHeading", "H"}}};
    const auto read = read_back(to_stored_json(unknown)).blocks;
    const std::vector<script_block> expected{{"action", "kept"}, {"action", "stray"}, {"action", "x"}, {"sceneHeading", "H"}};
    EXPECT_EQ(read, expected);
    EXPECT_EQ(to_stored_json({}), R"({"type":"doc","content":[{"type":"action"}]})");
    // Attributes stay off the types that do not have them.
    const script_document misplaced{{{.type = "dialogue", .text = "a", .scene_number = "3", .dual = true, .centered = true,
                                      .page_break = true, .synopsis = true, .level = 2}}};
    EXPECT_EQ(to_stored_json(misplaced), R"({"type":"doc","content":[{"type":"dialogue","content":[{"type":"text","text":"a"}]}]})");
}

}  // namespace
