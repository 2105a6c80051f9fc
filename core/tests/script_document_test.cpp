#include "script_document.hpp"

#include <gtest/gtest.h>

#include "plain_text_export.hpp"
#include "test_data.hpp"

namespace {

using rq::core::parse_script_document;
using rq::core::parse_script_markup;
using rq::core::script_block;
using rq::core::script_document;

std::vector<std::pair<std::string, std::string>> blocks_of(const script_document& document) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& b : document.blocks) out.emplace_back(b.type, b.text);
    return out;
}

script_document from_json(const std::string& json) {
    auto parsed = parse_script_document(json);
    EXPECT_TRUE(parsed) << json;
    return parsed ? parsed.value() : script_document{};
}

TEST(ScriptDocument, ElementTextTakesRunsBreaksAndMentions) {
    const auto document = from_json(R"({"type":"doc","content":[
        {"type":"dialogue","content":[{"type":"text","text":"Hello "},{"type":"text","marks":[{"type":"bold"}],"text":"there"}]},
        {"type":"action","content":[{"type":"text","text":"one"},{"type":"hardBreak"},{"type":"text","text":"two"}]},
        {"type":"action","content":[{"type":"mention","attrs":{"id":"John","label":"Johnny","mentionSuggestionChar":"@"}},
                                     {"type":"text","text":" and "},
                                     {"type":"mention","attrs":{"id":"Mary","label":null,"mentionSuggestionChar":"@"}}]},
        {"type":"action","content":[{"type":"emoji","text":"*"},{"type":"image","attrs":{"src":"x"}},{"type":"text","text":"!"}]},
        {"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"hidden"}]}]}]},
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
        {"bulletList", ""},             // containers have no element text
        {"horizontalRule", ""},
        {"futureBlock", "kept"},  // unknown block types keep their place and text
        {"action", ""},
        {"", ""},  // a stray value still takes its place
    };
    EXPECT_EQ(blocks_of(document), expected);
}

TEST(ScriptDocument, DocumentsWithoutABlockListHaveNoBlocks) {
    for (const char* json :
         {"null", "\"<p>markup</p>\"", "{}", R"({"type":"doc"})", R"({"type":"doc","content":{}})", "[1]"})
        EXPECT_TRUE(from_json(json).blocks.empty()) << json;
    EXPECT_FALSE(parse_script_document("{\"type\":"));
}

TEST(ScriptDocument, MarkupFollowsTheEditorsLoadRules) {
    const auto document = parse_script_markup(
        "<div class=\"scene-heading\">INT. HALL &amp; STAIRS</div>\n  "
        "<div class=\"character extra\">NOT A CHARACTER</div>"
        "<div class=\"character\">JOHN</div>"
        "<div class=\"dialogue\">Hi <strong>there</strong><br>you</div>"
        "<p>See <span data-type=\"mention\" class=\"mention\" data-id=\"Mary\" data-label=\"Mary\">@Mary</span>.</p>"
        "<p><span data-type=\"mention\" data-id=\"Bob\">@Bob</span></p>"
        "<ul><li><p>listed</p></li></ul><hr><h2>Act &#x32;</h2>"
        "<!-- a comment --><pre><code>a\n b</code></pre>loose text");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"sceneHeading", "INT. HALL & STAIRS"},
        {"paragraph", "NOT A CHARACTER"},  // only the exact class makes an element
        {"character", "JOHN"},
        {"dialogue", "Hi there\nyou"},
        {"paragraph", "See Mary."},
        {"paragraph", "Bob"},
        {"bulletList", ""},
        {"horizontalRule", ""},
        {"heading", "Act 2"},
        {"codeBlock", "a\n b"},
        {"paragraph", "loose text"},
    };
    EXPECT_EQ(blocks_of(document), expected);
}

TEST(PlainTextExport, SampleScriptMatchesTheGoldenFile) {
    auto document = parse_script_document(test_data("sample_script.json"));
    ASSERT_TRUE(document);
    EXPECT_EQ(rq::core::plain_text_export(document.value()), test_data("sample_script.txt"));
}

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
    };
    for (const auto& c : cases) {
        script_document document{c.blocks};
        EXPECT_EQ(rq::core::script_to_plain_text(document), c.text);
        EXPECT_EQ(rq::core::plain_text_export(document), c.text + footer);
    }
}

}  // namespace
