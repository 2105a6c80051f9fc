/*
 * Tests the FDX reader and writer through the interchange_script they share. A fixture file is
 * read and checked block by block and field by field, then written and read again; hand-built
 * documents are written and read back. Blocks are turned into one-line strings by describe so that
 * a failure lists readable differences, and expect_same compares those strings and the title page.
 * Small XML strings built in the tests check how title-page lines without field names are placed.
 * Malformed, oversized and deeply nested inputs must either fail with a message that starts with a
 * line number or read and round-trip.
 */
#include "interchange/fdx.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace rq::core {
// Failures show the fields, not the bytes.
void PrintTo(const title_page& p, std::ostream* out) {
    *out << "{title: \"" << p.title << "\", credit: \"" << p.credit << "\", author: \"" << p.author
         << "\", source: \"" << p.source << "\", draftDate: \"" << p.draft_date << "\", contact: \"" << p.contact
         << "\", copyright: \"" << p.copyright << "\", notes: \"" << p.notes << "\"}";
}
}  // namespace rq::core

namespace {

using rq::core::interchange_script;
using rq::core::read_fdx;
using rq::core::script_block;
using rq::core::text_style;
using rq::core::title_page;
using rq::core::write_fdx;

// Reads in binary mode so that line endings and every byte reach the parser unchanged. A missing
// fixture gives an empty string, which read_fdx rejects with its no-document-element error, so a
// misplaced data folder shows as a failed read.
std::string read_data(const std::string& name) {
    std::ifstream in(std::string(REELQUILL_TEST_DATA) + "/" + name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// One line per block: the type and quoted text, then only the flags that are set, then each style
// as a half-open [begin,end) range followed by its mark bits as a number. Fields it leaves out,
// such as marker and indent, are never compared by the tests that use it.
std::string describe(const script_block& b) {
    std::string out = b.type + " \"" + b.text + "\"";
    if (!b.scene_number.empty()) out += " #" + b.scene_number;
    if (b.dual) out += " dual";
    if (b.centered) out += " centered";
    if (b.lyrics) out += " lyrics";
    if (b.page_break) out += " pageBreak";
    if (b.synopsis) out += " synopsis";
    // A level of zero means no level and is not printed.
    if (b.level) out += " level " + std::to_string(b.level);
    for (const auto& s : b.styles)
        out += " [" + std::to_string(s.begin) + "," + std::to_string(s.end) + ")=" + std::to_string(s.marks);
    return out;
}

std::vector<std::string> describe(const std::vector<script_block>& blocks) {
    std::vector<std::string> out;
    for (const auto& b : blocks) out.push_back(describe(b));
    return out;
}

// On a failed read this records a non-fatal failure with the reader's message and returns an empty
// script, so the test goes on and its later comparisons show what is missing. gtest evaluates the
// text after << only when the expectation fails, so error() is not called on a success.
interchange_script read_ok(const std::string& xml) {
    auto script = read_fdx(xml);
    EXPECT_TRUE(script) << script.error();
    return script ? script.value() : interchange_script{};
}

// Blocks are compared through describe, so a difference only in marker or indent passes. The title
// page is compared with ==, and a mismatch is printed through the PrintTo above.
void expect_same(const interchange_script& a, const interchange_script& b) {
    EXPECT_EQ(describe(a.document.blocks), describe(b.document.blocks));
    EXPECT_EQ(a.title, b.title);
}

// Plain unsigned mark bits. The fixture's describe strings show bold as 1, italic as 2 and
// underline as 4, so bold with italic prints as 3.
constexpr unsigned bold = text_style::bold, italic = text_style::italic, underline = text_style::underline;

TEST(Fdx, ReadsEveryConstructOfTheFixture) {
    const interchange_script script = read_ok(read_data("sample.fdx"));
    // Worked example for the action entry: the five characters of "Rain " put "hammers" at [5,12)
    // with mark 1. " the" follows at [12,16) with mark 3, and after the line break "whistles" sits
    // at [33,41) with mark 4, matching the Bold, Bold+Italic and Underline runs the writer test
    // looks for. Script notes come back inside the text between [[ and ]], their line breaks
    // included.
    const std::vector<std::string> expected = {
        R"(sceneHeading "INT. KITCHEN - NIGHT" #12A)",
        R"(paragraph "Anna finds the letter." synopsis)",
        "action \"Rain hammers the glass.\nA kettle whistles.\" [5,12)=1 [12,16)=3 [33,41)=4",
        R"-(character "ANNA (V.O.)")-",
        R"-(parenthetical "(quietly)")-",
        "dialogue \"Who left [[Punch up\nthis line]]this here?\"",
        R"(dialogue "La la la" lyrics)",
        R"(character "BOB")",
        R"(dialogue "Not me.")",
        R"(character "CARL" dual)",
        R"(dialogue "Nor me.")",
        R"(action "A choir sings over the street" lyrics)",
        R"(action "[[Check the timeline]]")",
        R"(transition "CUT TO:")",
        R"(horizontalRule "" pageBreak)",
        R"(sceneHeading "EXT. ROOFTOP - DAY")",
        R"(shot "ANGLE ON THE CITY")",
        R"(action "General & text <kept>")",
        R"(action "ANNA, BOB")",
        R"(heading "Act Two" level 2)",
        R"(paragraph "Things fall apart." synopsis)",
        R"(horizontalRule "" pageBreak)",
        "action \"First line\nsecond line, a < b\"",
        R"(action "so [[typed note]] it" [0,3)=2 [17,20)=2)",  // a note typed inside a styled run stays plain
        R"(action "THE END" centered)",
    };
    EXPECT_EQ(describe(script.document.blocks), expected);

    // Every title field is set, so a field the reader drops or files under the wrong name fails
    // the comparison.
    title_page title;
    title.title = "THE LETTER";
    title.credit = "Written by";
    title.author = "Jane Doe";
    title.source = "Based on the story by Sam Roe";
    title.notes = "Not for distribution";
    title.contact = "Jane Doe\njane@example.com";
    title.draft_date = "First draft, March 3, 2026";
    title.copyright = "\xC2\xA9 2026 Jane Doe\nRegistered";
    EXPECT_EQ(script.title, title);
}

TEST(Fdx, FixtureSurvivesAWriteAndASecondRead) {
    // The second reading must equal the first in blocks and title, so nothing the reader
    // understood is lost by the writer.
    const interchange_script first = read_ok(read_data("sample.fdx"));
    const std::string written = write_fdx(first);
    expect_same(read_ok(written), first);
    // Writing what was read back gives the same file: the writer has one form for each document.
    EXPECT_EQ(write_fdx(read_ok(written)), written);
}

// Documents that did not come from FDX (the editor, Fountain): each attribute must find a form that
// reads back as it was.
TEST(Fdx, DocumentsSurviveAWriteAndARead) {
    // Makes a block with only type and text set; every flag stays at its default.
    auto block = [](std::string type, std::string text) { return script_block{.type = type, .text = text}; };
    // Captures block by reference. A dual cue is a character block with dual set, which the writer
    // groups with its speech in a DualDialogue element, as the writer test shows.
    auto cue = [&](std::string name, bool dual) {
        script_block b = block("character", name);
        b.dual = dual;
        return b;
    };
    // Designated initializers must follow script_block's declaration order, here type, text, then
    // page_break.
    script_block page_break{.type = "horizontalRule", .text = {}, .page_break = true};
    script_block action_lyrics = block("action", "~ sung alone");
    action_lyrics.lyrics = true;
    script_block centred_lyrics = action_lyrics;
    centred_lyrics.centered = true;
    script_block dialogue_lyrics = block("dialogue", "la");
    dialogue_lyrics.lyrics = true;
    // The text mixes a note that spans a blank line, multi-byte UTF-8, the XML special characters
    // <, & and >, and the sequence ]]> that ends an XML CDATA section. Each of these must come
    // back unchanged.
    script_block styled = block("action", "ab[[note\n\nmore]]cd \xC3\xA9t\xC3\xA9 <&> ]]>");
    // A bold run over "ab", a bold-with-underline run (marks 5) and an italic run, the last two
    // placed after the multi-line note among the multi-byte and escaped characters, so their
    // offsets must still line up after the round trip.
    styled.styles = {{0, 2, bold}, {18, 20, bold | underline}, {21, 25, italic}};
    script_block heading = block("heading", "Act One");
    heading.level = 3;
    script_block numbered = block("sceneHeading", "INT. A - DAY");
    // The scene number holds a quote and angle brackets, which have to be escaped when written as
    // the Number attribute seen in the writer test.
    numbered.scene_number = "1\"2<A>";

    interchange_script script;
    script.document.blocks = {
        page_break,  // a break before the first paragraph
        numbered, heading, block("paragraph", "x"),
        cue("A", false), block("dialogue", "one"), cue("B", true), block("parenthetical", "(p)"),
        block("dialogue", "two"), cue("C", true), block("dialogue", "three"),  // a speech and two beside it
        block("action", "between"), cue("D", true), block("dialogue", "alone"),  // dual with no speech before it
        action_lyrics,                                // sung action right after a speech
        cue("E", false), dialogue_lyrics, page_break, block("dialogue", "after a break"),
        cue("F", true), cue("G", true),  // two dual cues in a row, neither with a partner speech
        page_break, page_break,           // two breaks in a row
        centred_lyrics, styled, block("action", ""), block("action", "   "), block("action", "[[]]"),
        block("transition", "CUT TO:"), page_break,  // a break at the end
    };
    // Index 3 is paragraph "x", after page_break, numbered and heading. Marked as a synopsis, it
    // matches how the fixture's synopses read.
    script.document.blocks[3].synopsis = true;
    // Line breaks inside fields, a draft date that starts with one, an ampersand in the author,
    // and notes that contain the word "by": each must come back in its own field and untrimmed.
    script.title.title = "TWO\nLINES";
    script.title.credit = "Screenplay by";
    script.title.author = "A. Writer & B. Writer";
    script.title.contact = "1 Road\n\nTown";
    script.title.draft_date = "\nlater";
    script.title.copyright = "(c) 2026";
    script.title.notes = "Stand by Me";
    expect_same(read_ok(write_fdx(script)), script);
}

// Blocks of the editor that FDX has no form for keep their text: a list item its marker, a plain
// paragraph or an unknown kind becomes action.
TEST(Fdx, OtherBlocksKeepTheirText) {
    interchange_script script;
    // Worked example: the paragraph with indent 2 and marker "1. " comes back as action "  1.
    // plain". The five added characters shift its bold run from [0,5) to [5,10). The code block
    // becomes action with its text, and the rule without page_break becomes an empty action.
    script.document.blocks = {
        {.type = "paragraph", .text = "plain", .marker = "1. ", .indent = 2, .styles = {{0, 5, bold}}},
        {.type = "codeBlock", .text = "code"},
        {.type = "horizontalRule", .text = {}},
    };
    EXPECT_EQ(describe(read_ok(write_fdx(script)).document.blocks),
              (std::vector<std::string>{R"(action "  1. plain" [5,10)=1)", R"(action "code")", R"(action "")"}));
}

TEST(Fdx, WritesTheFormOtherToolsRead) {
    // Each fragment is located with std::string::find, so it must match the written bytes exactly,
    // including the two-space indentation and the line breaks. On a miss the whole XML is printed
    // after the fragment.
    const std::string xml = write_fdx(read_ok(read_data("sample.fdx")));
    for (const char* part : {
             "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n"
             "<FinalDraft DocumentType=\"Script\" Template=\"No\" Version=\"5\">\n  <Content>\n",
             "<Paragraph Type=\"Scene Heading\" Number=\"12A\">\n      <Text>INT. KITCHEN - NIGHT</Text>",
             "<Text>Rain </Text>\n      <Text Style=\"Bold\">hammers</Text>\n      <Text Style=\"Bold+Italic\"> the</Text>",
             "<Text Style=\"Underline\">whistles</Text>",
             "<Text>Who left </Text>\n      <ScriptNote ID=\"1\">\n        <Paragraph>\n          <Text>Punch up</Text>",
             "<Paragraph>\n      <DualDialogue>\n        <Paragraph Type=\"Character\">\n          <Text>BOB</Text>",
             "<Paragraph Type=\"Lyrics\">\n      <Text>La la la</Text>",
             "<Paragraph Type=\"Lyrics\" LeftIndent=\"1.50\">",
             "<Paragraph Type=\"Scene Heading\" StartsNewPage=\"Yes\">",
             "<Text>General &amp; text &lt;kept&gt;</Text>",
             "<Paragraph Type=\"Action\" Alignment=\"Center\">\n      <Text>THE END</Text>",
             "<TitlePage>\n    <Content>",
             "<Paragraph Alignment=\"Center\" TitleField=\"title\">\n        <Text>THE LETTER</Text>",
         })
        EXPECT_NE(xml.find(part), std::string::npos) << part << "\nin\n" << xml;
}

// Title pages written by other tools carry no field names: the convention places their lines.
TEST(Fdx, TitlePagesOfOtherToolsArePlacedByConvention) {
    // One title-page paragraph: its raw attribute text, pasted into the tag, and its single Text
    // run.
    struct line {
        const char* attributes;
        const char* text;
    };
    struct title_case {
        const char* name;
        std::vector<line> lines;
        title_page expected;
    };
    auto page = [](std::string title, std::string credit, std::string author, std::string contact,
                   std::string notes = {}, std::string draft = {}) {
        title_page p;
        p.title = title;
        p.credit = credit;
        p.author = author;
        p.contact = contact;
        p.notes = notes;
        p.draft_date = draft;
        return p;
    };
    const char* centre = R"(Alignment="Center")";
    const char* left = R"(Alignment="Left")";
    // Worked example from the first case: the centred "Written by Ann Lee" is split into credit
    // "Written by" and author "Ann Lee", and the left-aligned address becomes the contact. In the
    // third case, with no alignments at all, the three empty lines after "Ann Lee" separate the
    // top block from the contact lines. There the last line goes to the draft date.
    const std::vector<title_case> cases = {
        {"credit and author on one line",
         {{centre, "HEIST"}, {centre, ""}, {centre, "Written by Ann Lee"}, {left, "ann@example.com"}},
         page("HEIST", "Written by", "Ann Lee", "ann@example.com")},
        {"a title with 'by' in it is no credit",
         {{centre, "Stand by Me"}, {centre, ""}, {centre, "by"}, {centre, "Ann Lee"}},
         page("Stand by Me", "by", "Ann Lee", "")},
        {"no alignments: the top block, then the foot after a wide gap",
         {{"", "HEIST"}, {"", ""}, {"", "by"}, {"", ""}, {"", "Ann Lee"}, {"", ""}, {"", ""}, {"", ""},
          {"", "Agent X"}, {"", "555 0100"}, {"", ""}, {"", "Revised 12/3/2026"}},
         page("HEIST", "by", "Ann Lee", "Agent X\n555 0100", "", "Revised 12/3/2026")},
        {"a second contact block goes to the notes",
         {{centre, "HEIST"}, {left, "Agent X"}, {left, ""}, {left, "Manager Y"}},
         page("HEIST", "", "", "Agent X", "Manager Y")},
        {"a field written here wins; a stray line joins the notes",
         {{R"(Alignment="Center" TitleField="title")", "REAL"}, {centre, "Stray"}},
         page("REAL", "", "", "", "Stray")},
    };
    for (const auto& c : cases) {
        // The XML has no declaration and no script Content, so only the title page is read. Each
        // line becomes one Paragraph with its attributes pasted in raw.
        std::string xml = R"(<FinalDraft DocumentType="Script"><TitlePage><Content>)";
        for (const auto& l : c.lines)
            xml += std::string("<Paragraph ") + l.attributes + "><Text>" + l.text + "</Text></Paragraph>";
        xml += "</Content></TitlePage></FinalDraft>";
        // All cases share one test, so the case name tags the failure.
        EXPECT_EQ(read_ok(xml).title, c.expected) << c.name;
    }
}

TEST(Fdx, MalformedAndHostileInputsFailClearlyOrRead) {
    const std::string head = "<?xml version=\"1.0\"?>\n";
    // 100,000 levels of unknown elements inside one paragraph, after its text and closed in
    // reverse order. The case is expected to read, so nesting this deep must not make the reader
    // fail.
    const std::string deep_elements = [] {
        std::string s = "<FinalDraft><Content><Paragraph Type=\"Action\"><Text>x</Text>";
        for (int i = 0; i < 100000; ++i) s += "<a>";
        for (int i = 0; i < 100000; ++i) s += "</a>";
        return s + "</Paragraph></Content></FinalDraft>";
    }();
    // Each Character paragraph opens a DualDialogue that holds the next one, giving 100,000 nested
    // dual groups of the kind the reader interprets, not merely skips.
    const std::string deep_dual = [] {
        std::string s = "<FinalDraft><Content>";
        for (int i = 0; i < 100000; ++i) s += "<Paragraph Type=\"Character\"><Text>A</Text><DualDialogue>";
        for (int i = 0; i < 100000; ++i) s += "</DualDialogue></Paragraph>";
        return s + "</Content></FinalDraft>";
    }();
    // A single bold Text run of 10,000,000 characters. The checks at the end expect one block
    // carrying one style over the whole text.
    const std::string long_run = "<FinalDraft><Content><Paragraph Type=\"Action\"><Text Style=\"Bold\">" +
                                 std::string(10'000'000, 'w') + "</Text></Paragraph></Content></FinalDraft>";
    struct hostile_case {
        const char* name;
        std::string xml;
        const char* error;  // nullptr: reads
    };
    const std::vector<hostile_case> cases = {
        {"unterminated tags", head + "<FinalDraft>\n<Content>\n<Paragraph><Text>hi</Content>",
         "line 4: start-end tags mismatch"},
        {"cut off inside a tag", head + "<FinalDraft>\n<Content><Paragraph Type=\"Act", "line 3: "},
        {"unterminated CDATA", head + "<FinalDraft><Content>\n\n<![CDATA[x", "line 4: "},
        {"empty file", "", "line 1: no document element found"},
        {"billion laughs",
         head + "<!DOCTYPE lolz [\n<!ENTITY lol \"lol\">\n<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;\">\n]>\n"
                "<FinalDraft><Content><Paragraph><Text>&lol2;</Text></Paragraph></Content></FinalDraft>",
         "line 2: a document type or entity declaration (<!DOCTYPE) is not accepted"},
        {"external entity",
         head + "\n<!DOCTYPE FinalDraft [<!ENTITY xxe SYSTEM \"file:///etc/passwd\">]>\n"
                "<FinalDraft><Content><Paragraph><Text>&xxe;</Text></Paragraph></Content></FinalDraft>",
         "line 3: a document type or entity declaration (<!DOCTYPE) is not accepted"},
        {"entity declaration without a DTD", head + "<FinalDraft><!ENTITY x \"y\"></FinalDraft>",
         "line 2: a document type or entity declaration (<!ENTITY) is not accepted"},
        {"wrong root", head + "\n<html><body/></html>", "line 3: the root element is <html>, not <FinalDraft>"},
        {"invalid UTF-8", head + "<FinalDraft>\n<Content>\xC3\x28</Content></FinalDraft>",
         "line 3: the text is not valid UTF-8"},
        {"UTF-16 surrogate encoded in UTF-8", head + "<FinalDraft>\xED\xA0\x80</FinalDraft>",
         "line 2: the text is not valid UTF-8"},
        {"an undeclared entity stays text", head + "<FinalDraft><Content><Paragraph><Text>&lol;</Text></Paragraph>"
                                                    "</Content></FinalDraft>", nullptr},
        {"a lone surrogate by reference", head + "<FinalDraft><Content><Paragraph><Text>&#xD800;</Text>"
                                                  "</Paragraph></Content></FinalDraft>", nullptr},
        {"100,000 nested elements", deep_elements, nullptr},
        {"100,000 nested dual dialogues", deep_dual, nullptr},
        {"a 10 MB text run", long_run, nullptr},
    };
    for (const auto& c : cases) {
        const auto script = read_fdx(c.xml);
        if (c.error) {
            ASSERT_FALSE(script) << c.name;
            EXPECT_EQ(script.error().rfind(c.error, 0), 0u) << c.name << ": " << script.error();
        } else {
            ASSERT_TRUE(script) << c.name << ": " << script.error();
            // Whatever reads must also write and read back the same.
            expect_same(read_ok(write_fdx(script.value())), script.value());
        }
    }
    // cases[10] is the undeclared entity: its reference is kept as literal text, neither expanded
    // nor dropped.
    EXPECT_EQ(read_ok(cases[10].xml).document.blocks.at(0).text, "&lol;");
    // Each byte of the bad sequence is one replacement character, as decoders do.
    EXPECT_EQ(read_ok(cases[11].xml).document.blocks.at(0).text, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    // All 10,000,000 characters come back in one block, with the bold run as one style from 0 to
    // the end.
    const auto run = read_ok(long_run).document.blocks.at(0);
    EXPECT_EQ(run.text.size(), 10'000'000u);
    EXPECT_EQ(run.styles, (std::vector<text_style>{{0, 10'000'000, bold}}));
}

}  // namespace
