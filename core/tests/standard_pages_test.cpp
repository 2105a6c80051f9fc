/*
 * Checks lay_out_standard, which sets a script_document onto standard screenplay pages. Each page
 * is a list of lines with a row, an x position in inches, the printed text, a kind, and the source
 * block and offset. It also checks the helpers the layout is built on: dropping notes and
 * boneyard, wrapping by columns, and finding sentence starts. Small builders feed the tests. doc
 * makes blocks from (type, text) pairs, filler pushes a case down to the foot of page 1, rows
 * prints a page compactly, and generated_script produces a long pseudo-random script. A final test
 * checks the paging rules on every page of that script and compares letter with A4.
 */
#include "layout/standard_pages.hpp"

#include <gtest/gtest.h>

#include <cstdio>

#include "layout/column_wrap.hpp"
#include "pdf_text.hpp"
#include "plain_text_export.hpp"

namespace {

using namespace rq::core;

// Each pair fills only type and text, leaving every other field of script_block at its default.
script_document doc(std::vector<std::pair<std::string, std::string>> blocks) {
    script_document d;
    for (auto& [type, text] : blocks) d.blocks.push_back({type, text});
    return d;
}

// `lines` lines of action with no sentence end in it, so it is never split: the rows before a case.
std::pair<std::string, std::string> filler(int lines) {
    // Each run of 60 'x' fills one 60-column action line exactly, so the filler takes exactly
    // `lines` rows. With no sentence mark in it, it can never be split across pages.
    std::string text;
    for (int i = 0; i < lines; ++i) text += (i ? " " : "") + std::string(60, 'x');
    return {"action", text};
}

// A page as "row text" lines, the page number and filler left out; a CONT'D cue is marked with '*'.
std::vector<std::string> rows(const standard_page& page) {
    // Dropping the filler lines lets the tables list only the rows a case produced, for example
    // "0*JOHN (CONT'D)" or "53 (MORE)".
    std::vector<std::string> out;
    for (const auto& line : page.lines) {
        if (line.kind == line_kind::page_number || line.text.starts_with("xxxx")) continue;
        out.push_back(std::to_string(line.row) + (line.continued ? "*" : " ") + line.text);
    }
    return out;
}

// Two-line sentences of dialogue (35 columns a line) and action (60).
const std::string speech_sentence = "I waited for you all night long, and you never came home.";  // 57 chars
const std::string action_sentence =
    "The rain hammers the windows of the old farmhouse kitchen while she waits for the kettle.";  // 89

// Joins the copies with single spaces, the same separator the wrap drops at a line break.
std::string repeat(const std::string& sentence, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += (i ? " " : "") + sentence;
    return out;
}

// A screenplay of `blocks` blocks in the rhythm of a real one (headings, action, exchanges, transitions).
script_document generated_script(int blocks) {
    // Sixteen words, so next(16) can pick any of them.
    static const char* words[] = {"the", "rain", "door", "looks", "turns", "slowly", "never", "cold", "window",
                                  "you", "know", "wait", "street", "phone", "light", "again"};
    // A fixed seed, so every run builds the same script and any failing page can be reproduced.
    unsigned state = 7;
    // A linear congruential step in unsigned arithmetic, which wraps modulo 2^32 without undefined
    // behaviour. Dividing by 65536 drops the weak low bits, and the remainder gives a value from 0
    // to n - 1.
    auto next = [&](unsigned n) { return (state = state * 1103515245u + 12345u) / 65536 % n; };
    // Each sentence has 4 to 13 words and ends with "." three times in four, otherwise "?".
    // substr(1) drops the space that comes before the first word.
    auto sentences = [&](int count) {
        std::string text;
        for (int s = 0; s < count; ++s) {
            const unsigned length = 4 + next(10);
            for (unsigned w = 0; w < length; ++w) text += std::string(" ") + words[next(16)];
            text += next(4) ? "." : "?";
        }
        return text.substr(1);
    };
    script_document d;
    // Whole scenes are added until the count is reached, so the script may have a few more blocks
    // than asked. A scene is a heading, action of 1 to 6 sentences, and 3 to 7 exchanges,
    // sometimes followed by a transition.
    while (static_cast<int>(d.blocks.size()) < blocks) {
        d.blocks.push_back({"sceneHeading", "int. room " + std::to_string(d.blocks.size()) + " - day"});
        d.blocks.push_back({"action", sentences(1 + static_cast<int>(next(6)))});
        for (unsigned e = 3 + next(5); e > 0; --e) {
            d.blocks.push_back({"character", next(2) ? "maria" : "john"});
            if (next(4) == 0) d.blocks.push_back({"parenthetical", "(quietly)"});
            d.blocks.push_back({"dialogue", sentences(1 + static_cast<int>(next(5)))});
        }
        if (next(3) == 0) d.blocks.push_back({"transition", "CUT TO:"});
    }
    return d;
}

TEST(StandardPages, ElementsTakeTheirPlacesAndBlankLines) {
    const auto d = doc({{"sceneHeading", "int. café – night"},
                        {"action", "Maria waits."},
                        {"character", "maria"},
                        {"parenthetical", "(softly)"},
                        {"dialogue", "Hello."},
                        {"transition", "CUT TO:"},
                        {"sceneHeading", "ext. straße - day"},
                        {"paragraph", std::string(70, 'a')}});
    struct expected_line {
        int row;
        double x;
        std::string text;
        line_kind kind;
    };
    // x is in inches from the page's left edge, and one character is 0.1 in wide: "CUT TO:" at 6.8
    // + 7 × 0.1 ends at 7.5. The 70-character paragraph is set as action and wraps into 60 + 10.
    const std::vector<expected_line> two_blank_lines = {
        {0, 1.5, "INT. CAFÉ – NIGHT", line_kind::scene_heading},  // capitals beyond ASCII
        {2, 1.5, "Maria waits.", line_kind::action},
        {4, 3.7, "MARIA", line_kind::character},
        {5, 3.1, "(softly)", line_kind::parenthetical},  // no blank line inside a speech
        {6, 2.5, "Hello.", line_kind::dialogue},
        {8, 6.8, "CUT TO:", line_kind::transition},  // ends at 7.5
        {11, 1.5, "EXT. STRASSE - DAY", line_kind::scene_heading},  // two blank lines before a heading
        {13, 1.5, std::string(60, 'a'), line_kind::action},
        {14, 1.5, std::string(10, 'a'), line_kind::action},
    };
    // Lays the document out on one page and compares every line's row, x, text and kind in order,
    // so any extra or missing line fails.
    auto check = [&](const standard_options& options, const std::vector<expected_line>& expected) {
        auto pages = lay_out_standard(d, options);
        ASSERT_EQ(pages.pages.size(), 1u);
        const auto& lines = pages.pages[0].lines;
        ASSERT_EQ(lines.size(), expected.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].row, expected[i].row) << i;
            EXPECT_NEAR(lines[i].x, expected[i].x, 1e-9) << i;
            EXPECT_EQ(lines[i].text, expected[i].text) << i;
            EXPECT_EQ(lines[i].kind, expected[i].kind) << i;
        }
    };
    check({}, two_blank_lines);
    // With one blank line before a heading, every line from the second heading (index 6) onward
    // moves up one row.
    auto one_blank_line = two_blank_lines;
    for (size_t i = 6; i < one_blank_line.size(); ++i) --one_blank_line[i].row;
    check({.blank_lines_before_heading = 1}, one_blank_line);
}

// The automatic CONT'D: the cues as printed, per small script; the stored text stays as it is.
TEST(StandardPages, ContinuedSpeechesGetContd) {
    using blocks = std::vector<std::pair<std::string, std::string>>;
    // The second cue is "anna" in lower case, so the speaker comparison ignores case, and the
    // printed cue is upper-cased.
    const blocks anna_again = {{"character", "Anna"}, {"dialogue", "Hi."}, {"action", "She sits."},
                               {"character", "anna"}, {"dialogue", "Well."}};
    struct {
        const char* name;
        blocks script;
        std::vector<std::string> cues;
    } cases[] = {
        {"same speaker after action", anna_again, {"ANNA", "ANNA (CONT'D)"}},
        {"after another cue",
         {{"character", "ANNA"}, {"dialogue", "Hi."}, {"character", "BEN"}, {"dialogue", "Yo."}, {"action", "Rain."},
          {"character", "ANNA"}, {"dialogue", "Well."}},
         {"ANNA", "BEN", "ANNA"}},
        {"across a heading",
         {{"character", "ANNA"}, {"dialogue", "Hi."}, {"sceneHeading", "INT. HALL - DAY"}, {"character", "ANNA"},
          {"dialogue", "Well."}},
         {"ANNA", "ANNA"}},
        {"across a transition",
         {{"character", "ANNA"}, {"dialogue", "Hi."}, {"transition", "CUT TO:"}, {"character", "ANNA"}},
         {"ANNA", "ANNA"}},
        {"already written, in any case",
         {{"character", "ANNA"}, {"dialogue", "Hi."}, {"action", "Rain."}, {"character", "Anna (cont'd)"}},
         {"ANNA", "ANNA (CONT'D)"}},
        {"extensions kept, and the same speaker without them",
         {{"character", "ANNA"}, {"dialogue", "Hi."}, {"action", "Rain."}, {"character", "ANNA (V.O.)"},
          {"dialogue", "Later."}, {"action", "Snow."}, {"character", "Anna (O.S.) "}},
         {"ANNA", "ANNA (V.O.) (CONT'D)", "ANNA (O.S.) (CONT'D)"}},
        {"a speech with no action between counts too",
         {{"character", "ANNA"}, {"dialogue", "Hi."}, {"character", "ANNA"}, {"dialogue", "Again."}},
         {"ANNA", "ANNA (CONT'D)"}},
        {"a note after the name is left out",
         {{"character", "ANNA"}, {"dialogue", "Hi."}, {"action", "x"}, {"character", "ANNA [[check]]"}},
         {"ANNA", "ANNA (CONT'D)"}},
        {"the second cue of a dual dialogue gets none",
         {{"character", "ANNA"}, {"dialogue", "Hi."}, {"character", "ANNA"}, {"dialogue", "Hi."}},
         {"ANNA", "ANNA"}},
    };
    for (auto& c : cases) {
        script_document d = doc(c.script);
        // doc() cannot set attributes, so the dual case's third block, its second cue, is flagged
        // here and picked out by the case name.
        if (std::string(c.name).starts_with("the second cue")) d.blocks[2].dual = true;
        std::vector<std::string> printed;
        const auto laid_out = lay_out_standard(d, {});
        for (const auto& line : laid_out.pages[0].lines)
            if (line.kind == line_kind::character) printed.push_back(line.text);
        EXPECT_EQ(printed, c.cues) << c.name;
    }

    const script_document d = doc(anna_again);
    const auto pages = lay_out_standard(d, {});
    const auto& cue = pages.pages[0].lines[3];
    EXPECT_TRUE(cue.added_contd);
    EXPECT_FALSE(pages.pages[0].lines[0].added_contd);
    EXPECT_EQ(d.blocks[3].text, "anna");
    // The Classic text export prints the same, the stored text aside.
    EXPECT_NE(plain_text_export(d).find("anna (CONT'D)"), std::string::npos);
    EXPECT_EQ(plain_text_export(d, false).find("CONT'D"), std::string::npos);
    // The project's setting turns it off.
    const auto without = lay_out_standard(d, {.auto_contd = false});
    for (const auto& line : without.pages[0].lines) {
        if (line.kind == line_kind::character) EXPECT_EQ(line.text, "ANNA");
    }
}

// A heading's number is printed twice on its row: left at 1.0, and right-aligned so that it ends
// at 7.5 (7.4 + 0.1 for one digit). The second heading is at row 5: the action at row 2, then two
// blank lines before the heading.
TEST(StandardPages, SceneNumbersStandOnBothSidesOfTheHeading) {
    auto pages = lay_out_standard(doc({{"sceneHeading", "INT. A"}, {"action", "Go."}, {"sceneHeading", "INT. B"}}),
                                  {.scene_numbers = true});
    std::vector<std::tuple<int, double, std::string>> numbers;
    for (const auto& line : pages.pages[0].lines)
        if (line.kind == line_kind::scene_number) numbers.emplace_back(line.row, line.x, line.text);
    const std::vector<std::tuple<int, double, std::string>> expected = {
        {0, 1.0, "1"}, {0, 7.4, "1"}, {5, 1.0, "2"}, {5, 7.4, "2"}};
    ASSERT_EQ(numbers.size(), expected.size());
    for (size_t i = 0; i < numbers.size(); ++i) {
        EXPECT_EQ(std::get<0>(numbers[i]), std::get<0>(expected[i]));
        EXPECT_NEAR(std::get<1>(numbers[i]), std::get<1>(expected[i]), 1e-9);
        EXPECT_EQ(std::get<2>(numbers[i]), std::get<2>(expected[i]));
    }
}

TEST(StandardPages, ListItemsAreSetInAsAction) {
    script_document d;
    d.blocks.push_back({"paragraph", std::string(30, 'a') + " " + std::string(30, 'b'), "1. ", 3});
    auto lines = lay_out_standard(d, {}).pages[0].lines;
    ASSERT_EQ(lines.size(), 2u);
    // The marker at the indent; the text's lines after the first line up under the text (54 columns).
    EXPECT_EQ(lines[0].text, "1. " + std::string(30, 'a'));
    EXPECT_NEAR(lines[0].x, 1.8, 1e-9);
    EXPECT_EQ(lines[1].text, std::string(30, 'b'));
    EXPECT_NEAR(lines[1].x, 2.1, 1e-9);
}

// Notes and boneyard left out, with the spaces and lines they leave empty; anything unterminated stays.
TEST(StandardPages, NotesAndBoneyardAreLeftOut) {
    const std::pair<std::u32string, std::u32string> cases[] = {
        {U"a [[n]] b", U"a b"},
        {U"a[[n]] b", U"a b"},
        {U"a [[n]]", U"a"},
        {U"[[n]] b", U"b"},
        {U"  [[n]]  b", U"  b"},  // the writer's own indent stays
        {U"[[a]] [[b]] c", U"c"},
        {U"x [[a\nb]] y", U"x y"},
        {U"one\n[[n]]\ntwo", U"one\ntwo"},
        {U"one\n[[n]]", U"one"},
        {U"[[n]]\ntwo", U"two"},
        {U"a\n\n[[n]]\n\nb", U"a\n\n\nb"},
        {U"/* a [[ b */ c", U"c"},
        {U"[[ open /* bone */ x", U"[[ open x"},
        {U"/*/ x */", U""},
        {U"[[n]]\n/* b */", U""},
        {U"a ]] b */ c [[ d /* e", U"a ]] b */ c [[ d /* e"},
    };
    // unprinted_spans finds the closed note and boneyard spans, and without_spans removes them
    // along with the spaces and empty lines they leave. Comparing in UTF-8 makes failures
    // readable.
    for (const auto& [text, printed] : cases)
        EXPECT_EQ(encode_utf8(without_spans(text, unprinted_spans(text))), encode_utf8(printed)) << encode_utf8(text);
    // Unterminated openers by the million are read in one pass.
    std::u32string openers;
    // Six million characters of openers with no closer anywhere, so no span can be found.
    for (int i = 0; i < 1'000'000; ++i) openers += U"[[ /* ";
    EXPECT_TRUE(unprinted_spans(openers).empty());
}

TEST(StandardPages, WrapsByCharactersNotBytes) {
    struct {
        std::string text;
        size_t columns;
        std::vector<std::string> lines;
    } cases[] = {
        {"", 10, {""}},
        {"a\n\nb", 10, {"a", "", "b"}},
        {"hello world", 5, {"hello", "world"}},
        {"hello   world", 8, {"hello", "world"}},  // the spaces at a break go
        {"abcdefgh", 3, {"abc", "def", "gh"}},     // a word longer than the line is cut
        {"ab cdefgh", 5, {"ab", "cdefg", "h"}},
        {"  set in text", 20, {"  set in text"}},  // the writer's own spaces at the start stay
        {"ééé ééé", 3, {"ééé", "ééé"}},            // 6 bytes, 3 characters
        {"übergroß straße", 9, {"übergroß", "straße"}},
        {"a\tb\r\nc", 10, {"a b", "c"}},
    };
    for (const auto& c : cases) {
        // page_text decodes UTF-8 to code points and, as the last case shows, turns a tab into a
        // space and "\r\n" into one line break.
        const std::u32string text = page_text(c.text);
        std::vector<std::string> lines;
        // wrap_columns returns half-open [begin, end) spans into the decoded text, one per printed
        // line.
        for (const auto& span : wrap_columns(text, c.columns))
            lines.push_back(encode_utf8(std::u32string_view(text).substr(span.begin, span.end - span.begin)));
        EXPECT_EQ(lines, c.lines) << c.text;
    }
    // On the page: 60 characters of action, 35 of dialogue, whatever their bytes.
    std::string long_word;
    for (int i = 0; i < 61; ++i) long_word += "ü";
    auto pages = lay_out_standard(doc({{"action", long_word}, {"dialogue", repeat("çé", 20)}}), {});
    const auto& lines = pages.pages[0].lines;
    // No cue precedes the dialogue, so there are four lines: the two action lines, then the
    // dialogue's two. "çé" × 20 is 59 characters, and 12 words make exactly 35.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(page_text(lines[0].text).size(), 60u);
    EXPECT_EQ(page_text(lines[2].text).size(), 35u);
}

TEST(StandardPages, SentencesEndAtTheirMarks) {
    struct {
        std::u32string text;
        std::vector<size_t> starts;
    } cases[] = {
        {U"Go. Now! Why? Fine… Yes", {4, 9, 14, 20}},
        {U"Mr. Smith and Dr. Jones wait. Then go.", {30}},
        {U"\"Stop.\" She turns. (Quietly.) He nods", {8, 19, 30}},
        {U"Wait... Yes", {8}},
        {U"No end\nnext line", {7}},
        {U"3.5 miles", {}},
        // Japanese and Chinese: no space after the mark, closing brackets kept with it.
        {U"行け。今すぐ！なぜ？", {3, 7}},
        {U"「止まれ。」彼は振り返る。", {6}},
        {U"你好！！我是。 是的", {4, 8}},
        {U"３．５キロ", {}},
    };
    // Each start is the index where the next sentence begins, after the mark and its space: in
    // "Go. Now!", "Now" starts at 4. Abbreviations such as Mr. and a decimal point end nothing, a
    // closing quote or bracket stays with its mark, and "…" counts as one character.
    for (const auto& c : cases) EXPECT_EQ(sentence_starts(c.text), c.starts) << encode_utf8(c.text);
}

// What a page leaves out or sets apart: notes and boneyard (an emptied block not at all, the offsets
// still counting them), synopses, page breaks, centred action, given scene numbers, dual dialogue.
TEST(StandardPages, NotesSynopsesBreaksAndOtherAttributes) {
    using blocks = std::vector<script_block>;
    // Each page as "row x block:offset text", page numbers left out.
    auto printed = [](const standard_pages& pages) {
        // x is printed with %.1f so the tables hold whole tenths of an inch rather than raw
        // doubles.
        std::vector<std::vector<std::string>> out;
        for (const auto& page : pages.pages) {
            auto& lines = out.emplace_back();
            for (const auto& line : page.lines) {
                if (line.kind == line_kind::page_number) continue;
                char x[16];
                std::snprintf(x, sizeof x, "%.1f", line.x);
                lines.push_back(std::to_string(line.row) + " " + x + " " + std::to_string(line.block) + ":" +
                                std::to_string(line.offset) + " " + line.text);
            }
        }
        return out;
    };
    // 15 words take 15 × 4 + 14 = 74 characters, and 12 words (59 characters) fill the first
    // 60-column line. After the note and its space are removed, the second line starts at offset 6
    // + 60 = 66 in the stored text.
    const std::string words = repeat("word", 15);  // 74 characters: 59 on the first line
    struct {
        const char* what;
        blocks document;
        std::vector<std::vector<std::string>> pages;
        bool scene_numbers = false;
    } cases[] = {
        {"notes and boneyard inside a line go with a space",
         {{"action", "He waits. [[fix this]] She comes. /* old\nline */"}},
         {{"0 1.5 0:0 He waits. She comes."}}},
        {"unterminated ones print as they stand", {{"action", "a [[ b /* c"}}, {{"0 1.5 0:0 a [[ b /* c"}}},
        {"a block of notes, a synopsis and a note inside a speech print nothing, not even a blank line",
         {{"action", "Go."},
          {"action", "[[one]]\n/* two */"},
          {.type = "paragraph", .text = "Sum.", .synopsis = true},
          {"character", "ann"},
          {"parenthetical", "[[x]]"},
          {"dialogue", "Hi."}},
         {{"0 1.5 0:0 Go.", "2 3.7 3:0 ANN", "3 2.5 5:0 Hi."}}},
        {"a line after a note starts at the note's place",
         {{"action", "[[n]] " + words}, {"action", "abc\n[[n]] def"}},
         {{"0 1.5 0:0 " + repeat("word", 12), "1 1.5 0:66 word word word", "3 1.5 1:0 abc", "4 1.5 1:4 def"}}},
        {"a page break starts a page, unless one has just started",
         {{.type = "horizontalRule", .page_break = true},
          {"action", "A."},
          {.type = "horizontalRule", .page_break = true},
          {"sceneHeading", "int. b"},
          {.type = "horizontalRule", .page_break = true}},
         {{"0 1.5 1:0 A."}, {"0 1.5 3:0 INT. B"}}},
        {"a rule without a break prints as before",
         {{"action", "A."}, {"horizontalRule", ""}, {"action", "B."}},
         {{"0 1.5 0:0 A.", "2 1.5 1:0 ", "4 1.5 2:0 B."}}},
        {"centred action in the middle of the action column",
         {{.type = "action", .text = "THE END\nor is it", .centered = true}},
         {{"0 4.1 0:0 THE END", "1 4.1 0:8 or is it"}}},
        {"a heading's own number, then numbers by place",
         {{.type = "sceneHeading", .text = "int. a", .scene_number = "12A"}, {"sceneHeading", "int. b"}},
         {{"0 1.0 0:0 12A", "0 1.5 0:0 INT. A", "0 7.2 0:0 12A", "3 1.0 1:0 2", "3 1.5 1:0 INT. B", "3 7.4 1:0 2"}},
         true},
        {"dual dialogue, one speech after the other",
         {{"character", "ann"}, {"dialogue", "Hi."}, {.type = "character", .text = "bob", .dual = true}, {"dialogue", "Yo."}},
         {{"0 3.7 0:0 ANN", "1 2.5 1:0 Hi.", "3 3.7 2:0 BOB", "4 2.5 3:0 Yo."}}},
    };
    // Each case's blocks are wrapped in a script_document, and scene numbers are turned on only
    // where the case asks for them.
    for (const auto& c : cases)
        EXPECT_EQ(printed(lay_out_standard({c.document}, {.scene_numbers = c.scene_numbers})), c.pages) << c.what;
}

// The breaking rules, each case put at the foot of page 1 by a filler of the rows before it.
TEST(StandardPages, BreakingRules) {
    // 60, 60 and 59 + "." make three full 60-column lines, so " She stops." takes a fourth line.
    // Splitting before that line would leave a single line for page 2.
    const std::string three_full_lines =
        std::string(60, 'y') + " " + std::string(60, 'y') + " " + std::string(59, 'y') + ".";
    struct {
        const char* rule;
        script_document document;
        std::vector<std::string> page1_tail;  // the last lines of page 1 but the filler
        std::vector<std::string> page2_head;
    } cases[] = {
        {"a cue at the foot goes over with its dialogue",
         doc({filler(52), {"character", "John"}, {"dialogue", "Hello."}}),
         {},
         {"0 JOHN", "1 Hello."}},
        {"dialogue is split between sentences with (MORE) and the cue (CONT'D)",
         doc({filler(44), {"character", "John"}, {"dialogue", repeat(speech_sentence, 6)}}),
         {"51 home. I waited for you all night", "52 long, and you never came home.", "53 (MORE)"},
         {"0*JOHN (CONT'D)", "1 I waited for you all night long,", "2 and you never came home. I waited"}},
        {"dialogue that cannot keep two lines on each side goes over with its cue",
         doc({filler(48),
              {"character", "John"},
              {"dialogue", "Go. " + repeat("I waited all night long,", 6) + " yes."}}),
         {},
         {"0 JOHN", "1 Go. I waited all night long, I"}},
        {"a speech broken before a parenthetical gets (MORE) and (CONT'D)",
         doc({filler(48), {"character", "John"}, {"dialogue", speech_sentence}, {"parenthetical", "(quietly)"},
              {"dialogue", speech_sentence}}),
         {"49 JOHN", "50 I waited for you all night long,", "51 and you never came home.", "52 (MORE)"},
         {"0*JOHN (CONT'D)", "1 (quietly)", "2 I waited for you all night long,"}},
        {"a parenthetical never ends a page",
         doc({filler(51), {"character", "John"}, {"parenthetical", "(quietly)"}, {"dialogue", "Hi."}}),
         {},
         {"0 JOHN", "1 (quietly)", "2 Hi."}},
        {"a heading at the foot goes over with what follows",
         doc({filler(50), {"sceneHeading", "int. kitchen - day"}, {"action", "She waits."}}),
         {},
         {"0 INT. KITCHEN - DAY", "2 She waits."}},
        {"a heading stays when two lines of its action stay with it",
         doc({filler(48), {"sceneHeading", "int. kitchen - day"}, {"action", repeat(action_sentence, 5)}}),
         {"50 INT. KITCHEN - DAY", "52 The rain hammers the windows of the old farmhouse kitchen",
          "53 while she waits for the kettle."},
         {"0 The rain hammers the windows of the old farmhouse kitchen"}},
        {"long action is split between sentences",
         doc({filler(40), {"action", repeat(action_sentence, 10)}}),
         {"51 while she waits for the kettle. The rain hammers the windows",
          "52 of the old farmhouse kitchen while she waits for the kettle."},
         {"0 The rain hammers the windows of the old farmhouse kitchen"}},
        {"action without a sentence end in the page's last lines moves whole",
         doc({filler(50), {"action", repeat("no end in sight", 20)}}),
         {},
         {"0 no end in sight no end in sight no end in sight no end in"}},
        {"action split after one line moves whole",
         doc({filler(49), {"action", "She stops. " + repeat("rain on the windows", 14) + "."}}),
         {},
         {"0 She stops. rain on the windows rain on the windows rain on"}},
        {"action split before its last line moves whole",
         doc({filler(50), {"action", three_full_lines + " She stops."}}),
         {},
         {"0 " + std::string(60, 'y')}},
        {"a transition never starts a page: the line before goes with it",
         doc({filler(51), {"action", "He runs."}, {"transition", "CUT TO:"}}),
         {},
         {"0 He runs.", "2 CUT TO:"}},
    };
    for (const auto& c : cases) {
        auto pages = lay_out_standard(c.document, {});
        ASSERT_EQ(pages.pages.size(), 2u) << c.rule;
        auto first = rows(pages.pages[0]);
        auto second = rows(pages.pages[1]);
        // min keeps the slices in range when a page has fewer rows than the table lists, so a
        // short page fails the comparison instead of reading out of bounds.
        std::vector<std::string> tail(first.end() - std::min(first.size(), c.page1_tail.size()), first.end());
        std::vector<std::string> head(second.begin(), second.begin() + std::min(second.size(), c.page2_head.size()));
        EXPECT_EQ(tail, c.page1_tail) << c.rule;
        EXPECT_EQ(head, c.page2_head) << c.rule;
        // An empty tail means that everything the case added moved to page 2, leaving only filler.
        // gtest evaluates the streamed message only on failure, when first is not empty, so back()
        // is safe to call there.
        if (c.page1_tail.empty()) {
            EXPECT_TRUE(first.empty()) << c.rule << ": " << first.back();
        }
    }
}

// A block of many pages goes on page after page, split between sentences, every word printed once.
TEST(StandardPages, BlocksLongerThanAPageLoseNothing) {
    const std::string action = repeat(action_sentence, 400);
    const std::string speech = repeat(speech_sentence, 300);
    struct {
        script_document document;
        line_kind kind;
        const std::string& text;
        size_t pages;
    } cases[] = {
        {doc({{"action", action}}), line_kind::action, action, 12},
        {doc({{"character", "John"}, {"dialogue", speech}}), line_kind::dialogue, speech, 11},
        {doc({{"action", std::string(6000, 'z')}}), line_kind::action, std::string(6000, 'z'), 2},
    };
    for (const auto& c : cases) {
        const auto pages = lay_out_standard(c.document, {});
        EXPECT_EQ(pages.pages.size(), c.pages);
        std::string printed;
        for (const auto& page : pages.pages)
            for (const auto& line : page.lines)
                if (line.kind == c.kind) printed += (printed.empty() || c.text[0] == 'z' ? "" : " ") + line.text;
        EXPECT_EQ(printed, c.text);
    }
}

// The rules over a whole script: no page is too long, none ends on a heading, cue or parenthetical or
// starts with a transition, every (MORE) is answered by a (CONT'D), and the numbers are in their place.
TEST(StandardPages, EveryPageOfALongScriptKeepsTheRules) {
    const auto script = generated_script(3000);
    const auto letter = lay_out_standard(script, {});
    ASSERT_GT(letter.pages.size(), 100u);
    int mores = 0;
    for (size_t p = 0; p < letter.pages.size(); ++p) {
        const auto& page = letter.pages[p];
        SCOPED_TRACE("page " + std::to_string(page.number));
        // Page numbers run from 1 with no gaps.
        EXPECT_EQ(page.number, static_cast<int>(p) + 1);
        std::vector<const page_line*> text;
        for (const auto& line : page.lines)
            if (line.kind != line_kind::page_number && line.kind != line_kind::scene_number) text.push_back(&line);
        ASSERT_FALSE(text.empty());
        // Every page after the first opens with its number line, "N." right-aligned so it ends at
        // 7.5 in, on the row whose baseline is 0.5 in. Only digits and '.' are printed, so size()
        // counts characters here.
        if (p > 0) {
            ASSERT_EQ(page.lines[0].kind, line_kind::page_number);
            EXPECT_EQ(page.lines[0].text, std::to_string(page.number) + ".");
            EXPECT_NEAR(page.lines[0].x + page.lines[0].text.size() * 0.1, 7.5, 1e-9);
            EXPECT_NEAR(standard::baseline(page.lines[0].row), 0.5, 1e-9);
        } else {
            EXPECT_NE(page.lines[0].kind, line_kind::page_number);
        }
        EXPECT_GE(text.front()->row, 0);
        EXPECT_LT(text.back()->row, standard::lines_per_page);
        EXPECT_NE(text.front()->kind, line_kind::transition);
        const line_kind last = text.back()->kind;
        if (p + 1 < letter.pages.size()) {
            EXPECT_TRUE(last != line_kind::scene_heading && last != line_kind::character &&
                        last != line_kind::parenthetical);
            const bool more = last == line_kind::more;
            // lines[0] of the next page is its number line, so lines[1] is its first printed line.
            // It must be a continued cue exactly when this page ends in (MORE).
            EXPECT_EQ(more, letter.pages[p + 1].lines[1].continued);
            mores += more;
        }
    }
    EXPECT_GT(mores, 0);  // the script does split speeches
    // A4 holds the same lines, so the pages are the same on either paper.
    const auto a4 = lay_out_standard(script, {.paper = paper_size::a4});
    EXPECT_EQ(a4.paper, paper_size::a4);
    ASSERT_EQ(a4.pages.size(), letter.pages.size());
    // A4 is taller and narrower, yet holds the same rows and columns, so its lines must equal
    // letter's line for line.
    for (size_t p = 0; p < a4.pages.size(); ++p) EXPECT_EQ(a4.pages[p].lines, letter.pages[p].lines);
    EXPECT_GT(standard::paper_height(paper_size::a4), standard::paper_height(paper_size::letter));
    EXPECT_LT(standard::paper_width(paper_size::a4), standard::paper_width(paper_size::letter));
}

}  // namespace
