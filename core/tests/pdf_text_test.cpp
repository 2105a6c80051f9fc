/*
 * Checks the PDF text helpers: wrapping text to a line width using per-font glyph widths, mapping
 * code points to WinAnsi codes, UTF-8 decoding and encoding, upper-casing, and stripping
 * unprintable characters. Each test runs a table of inputs and expected outputs through one
 * function, so a new case is one more row.
 */
#include "pdf_text.hpp"

#include <gtest/gtest.h>

namespace {

using rq::core::decode_utf8;
using rq::core::encode_utf8;
using rq::core::pdf_font;

// Converts the width from inches to points (72 per inch) and fixes the size at 12 pt. With
// Courier's 0.6 em a character is then 7.2 pt wide, so 5.27 in is 379.44 pt, room for 52
// characters, and 1 in is 72 pt, room for 10.
std::vector<std::string> split(const std::string& text, pdf_font font, double width_in) {
    std::vector<std::string> out;
    for (const auto& line : rq::core::split_to_width(decode_utf8(text), font, 12, width_in * 72))
        out.push_back(encode_utf8(line));
    return out;
}

TEST(PdfText, SplitsBetweenWordsAndCutsLongWords) {
    // At 52 characters per line, "abc " takes 4, so the cut 60-character word puts 48 on the first
    // line and 12 on the next; 120 characters split as 52, 52 and 16.
    const std::string x52(52, 'x'), x60(60, 'y');
    struct {
        std::string text;
        pdf_font font;
        double width;
        std::vector<std::string> lines;
    } cases[] = {
        {"Sunlight streams through the window. JOHN (30s) pours a cup of coffee. He looks exhausted.",
         pdf_font::courier,
         5.27,
         {"Sunlight streams through the window. JOHN (30s)", "pours a cup of coffee. He looks exhausted."}},
        {x52, pdf_font::courier, 5.27, {x52}},  // 52 characters fill an action line
        {x52 + "z", pdf_font::courier, 5.27, {x52, "z"}},
        {"abc " + x60,
         pdf_font::courier,
         5.27,
         {"abc " + x60.substr(0, 48), x60.substr(48)}},  // first piece fills the line
        {std::string(120, 'q'),
         pdf_font::courier,
         5.27,
         {std::string(52, 'q'), std::string(52, 'q'), std::string(16, 'q')}},
        {x52 + "   word", pdf_font::courier, 5.27, {x52, "word"}},  // spaces at the break are dropped
        {"a  b", pdf_font::courier, 5.27, {"a  b"}},
        {"  indented", pdf_font::courier, 5.27, {"  indented"}},
        {"a\n\nb\r\nc\rd", pdf_font::courier, 5.27, {"a", "", "b", "c", "d"}},
        {"", pdf_font::courier, 5.27, {""}},
        {"JOHN SMITH THE THIRD", pdf_font::courier, 1, {"JOHN SMITH", "THE THIRD"}},
        {"₹₹₹₹₹₹₹₹₹₹ ₹", pdf_font::courier, 1, {"₹₹₹₹₹₹₹₹₹₹", "₹"}},  // the fallback is measured at 0.6 em too
        // Helvetica's own widths: i is 222 thousandths of an em, W 944; 6 in at 12 pt is 432 pt.
        {std::string(162, 'i'), pdf_font::helvetica, 6, {std::string(162, 'i')}},
        {std::string(163, 'i'), pdf_font::helvetica, 6, {std::string(162, 'i'), "i"}},
        {std::string(40, 'W'), pdf_font::helvetica, 6, {std::string(38, 'W'), "WW"}},
        {std::string(129, 'i'), pdf_font::helvetica_bold, 6, {std::string(129, 'i')}},  // bold i is 278
        {std::string(130, 'i'), pdf_font::helvetica_bold, 6, {std::string(129, 'i'), "i"}},
    };
    for (const auto& c : cases) EXPECT_EQ(split(c.text, c.font, c.width), c.lines) << c.text;
}

TEST(PdfText, WinAnsiCoversLatin1AndTheWindowsExtras) {
    struct {
        char32_t c;
        int code;
    } cases[] = {{U'A', 'A'}, {U'é', 0xE9}, {U'€', 0x80}, {U'—', 0x97}, {U'’', 0x92},   {U'Ÿ', 0x9F}, {U'\u00A0', 0xA0},
                 {U'₹', 0},   {U'α', 0},    {U'Ж', 0},    {U'ő', 0},    {U'\u0081', 0}, {U'\n', 0}};
    // Code points outside the encoding, including the C1 control U+0081 and a newline, are
    // expected to give 0.
    for (const auto& c : cases) EXPECT_EQ(rq::core::winansi_code(c.c), c.code) << static_cast<unsigned>(c.c);
}

TEST(PdfText, Utf8AndCapitals) {
    EXPECT_EQ(decode_utf8("a\xC3\xA9\xE2\x82\xB9\xF0\x9F\x8E\xAC"), U"aé₹🎬");
    // Each byte of a broken sequence or an encoded surrogate becomes U+FFFD.
    EXPECT_EQ(decode_utf8("\xC3(\xE2\x82\xED\xA0\x80!"), U"\uFFFD(\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD!");
    struct {
        std::string in, out;
    } cases[] = {{"untitled project", "UNTITLED PROJECT"},
                 {"straße", "STRASSE"},
                 {"café ÿ", "CAFÉ Ÿ"},
                 {"łódź", "ŁÓDŹ"},
                 {"άλφα ς", "ΆΛΦΑ Σ"},
                 {"жёлтый", "ЖЁЛТЫЙ"},
                 {"₹500 #1", "₹500 #1"}};
    // ß becomes SS, so the text can grow; final ς becomes Σ; ₹, digits and # have no capital and
    // pass through unchanged.
    for (const auto& c : cases) EXPECT_EQ(encode_utf8(rq::core::upper_case(decode_utf8(c.in))), c.out);
    // The tab becomes a space, while the other controls, DEL and U+0085 are dropped and the
    // newline is kept.
    EXPECT_EQ(rq::core::printable(U"a\tb\x01\x7F\u0085c\nd"), U"a bc\nd");
}

}  // namespace
