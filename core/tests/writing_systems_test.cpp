// Text of every writing system in the exports: shaped, in order, broken, copyable, drawn with the right
// fonts; read back with poppler-utils and compared with pictures checked by eye.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>

#include "file_service.hpp"
#include "layout/column_wrap.hpp"
#include "layout/standard_pages.hpp"
#include "layout/standard_pdf.hpp"
#include "pdf_export.hpp"
#include "pdf_text.hpp"
#include "poppler.hpp"
#include "temp_folder.hpp"
#include "test_data.hpp"

namespace {

using namespace rq::core;

export_request request_of(std::vector<script_block> blocks, page_layout layout = page_layout::standard) {
    export_request request;
    request.pages = {layout, {.paper = paper_size::letter}};
    request.script.blocks = std::move(blocks);
    return request;
}

std::string write_pdf(const std::string& path, export_request request, std::vector<std::string>* warnings = nullptr) {
    auto written = rq::write_file_atomic(path, [&](byte_sink& sink) -> rq::result<rq::unit> {
        auto report = export_pdf(std::move(request), sink);
        if (!report) return rq::fail(report.error());
        if (warnings) *warnings = report.value().warnings;
        return rq::unit{};
    });
    EXPECT_TRUE(written);
    return path;
}

// pdftotext's words without the bidi marks it adds around runs and without white space, whose width
// it guesses from the gaps between glyphs.
std::string letters(std::string text) {
    for (const char* mark : {"\u202A", "\u202B", "\u202C", "\u200E", "\u200F"})
        for (size_t at; (at = text.find(mark)) != std::string::npos;) text.erase(at, std::string(mark).size());
    std::erase_if(text, [](char c) { return c == ' ' || c == '\n' || c == '\f'; });
    return text;
}

// A grey picture: the size, then a byte a pixel (PGM, as kept beside the tests).
struct grey {
    int width = 0, height = 0;
    std::string bytes;
};

grey crop(const poppler::pixels& page, int x, int y, int width, int height) {
    grey out{width, height, {}};
    for (int row = y; row < y + height; ++row)
        for (int column = x; column < x + width; ++column) {
            const size_t i = (static_cast<size_t>(row) * page.width + column) * 3;
            out.bytes += static_cast<char>((static_cast<unsigned char>(page.rgb[i]) +
                                            static_cast<unsigned char>(page.rgb[i + 1]) +
                                            static_cast<unsigned char>(page.rgb[i + 2])) / 3);
        }
    return out;
}

grey read_pgm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    grey out;
    std::string magic;
    int max = 0;
    in >> magic >> out.width >> out.height >> max;
    in.get();
    out.bytes.assign(std::istreambuf_iterator<char>(in), {});
    return out;
}

void write_pgm(const std::string& path, const grey& picture) {
    std::ofstream(path, std::ios::binary) << "P5\n" << picture.width << " " << picture.height << "\n255\n" << picture.bytes;
}

// The share of pixels that differ clearly (anti-aliasing and rounding move edges by a little).
double difference(const grey& a, const grey& b) {
    if (a.width != b.width || a.height != b.height || a.bytes.size() != b.bytes.size()) return 1;
    size_t differing = 0;
    for (size_t i = 0; i < a.bytes.size(); ++i)
        differing += std::abs(int(static_cast<unsigned char>(a.bytes[i])) - int(static_cast<unsigned char>(b.bytes[i]))) > 96;
    return static_cast<double>(differing) / static_cast<double>(a.bytes.size());
}

size_t ink(const grey& picture) {
    return static_cast<size_t>(std::count_if(picture.bytes.begin(), picture.bytes.end(),
                                             [](char c) { return static_cast<unsigned char>(c) < 128; }));
}

struct script_case {
    const char* name;
    const char* text;
    std::vector<const char*> fonts;  // a part of each embedded font's name the line needs
};

const script_case scripts[] = {
    {"devanagari", "Raj कहता है: क्षत्रिय कृष्ण हिन्दी में", {"NotoSansDevanagari", "CourierPrime"}},
    {"tamil", "வணக்கம் தமிழ் உலகம்", {"NotoSansTamil"}},
    {"bengali", "আমার সোনার বাংলা", {"NotoSansBengali"}},
    {"arabic", "الساعة 10 صباحا و ٤٥ دقيقة", {"NotoSansArabic"}},
    {"hebrew", "שלום John ושלום Mary", {"NotoSansHebrew", "CourierPrime"}},
    {"japanese", "こんにちは、日本語のテキストです。", {"NotoSansMonoCJKjp"}},
    {"chinese", "你好世界，这是中文。", {"NotoSansMonoCJKsc"}},
    {"korean", "안녕하세요 세계", {"NotoSansMonoCJKkr"}},
    {"thai", "สวัสดีชาวโลก", {"NotoSansThai"}},
    {"latin-combining", "Cafe\u0301 nai\u0308ve", {"DejaVuSansMono", "CourierPrime"}},
    {"emoji", "Smile \U0001F600 please", {"CourierPrime"}},  // in colour: a picture, no font
};

// One action line per script on a Standard page: copied back as written, drawn with its fonts embedded
// as subsets with a text map, and looking as the reference picture does (REELQUILL_UPDATE_PICTURES=1
// writes the pictures instead, to be looked at before they are kept).
TEST(WritingSystems, EachScriptPrintsShapedWithItsFontAndCopiesBackAsWritten) {
    const bool update = std::getenv("REELQUILL_UPDATE_PICTURES") != nullptr;
    for (const auto& c : scripts) {
        SCOPED_TRACE(c.name);
        temp_folder dir;
        std::vector<std::string> warnings;
        const std::string pdf = write_pdf(dir.file("line.pdf"), request_of({{"action", c.text}}), &warnings);
        EXPECT_TRUE(warnings.empty()) << warnings.front();

        EXPECT_EQ(letters(poppler::run("pdftotext -enc UTF-8 " + poppler::quote(pdf) + " -")), letters(c.text));

        const auto fonts = poppler::fonts(pdf);
        for (const char* wanted : c.fonts) {
            auto font = std::find_if(fonts.begin(), fonts.end(),
                                     [&](const poppler::font& f) { return f.name.find(wanted) != std::string::npos; });
            ASSERT_NE(font, fonts.end()) << wanted << " is not in the PDF";
            EXPECT_TRUE(font->embedded && font->subset && font->unicode) << font->name;
            EXPECT_EQ(font->name[6], '+') << font->name;
        }

        // The first row of the page: 1.5 in to 7.5 in across, its baseline at 1.17 in; 50 dots an inch.
        const grey line = crop(poppler::render(pdf, 1, 50, dir.file("page")), 70, 45, 310, 20);
        const std::string reference = std::string(REELQUILL_TEST_DATA) + "/writing-systems/" + c.name + ".pgm";
        if (update) {
            write_pgm(reference, line);
            continue;
        }
        EXPECT_GT(ink(line), 40u);
        EXPECT_LT(difference(line, read_pgm(reference)), 0.02);
    }
}

// A block whose first strong character is right-to-left ends at its column's right edge in both
// layouts; English beside it keeps the left edge.
TEST(WritingSystems, RightToLeftBlocksEndAtTheirColumnsRightEdge) {
    struct rtl_case {
        const char* name;
        page_layout layout;
        std::vector<script_block> blocks;
        double left, right;  // points: where the block's words begin and end
    } cases[] = {
        {"standard action", page_layout::standard, {{"action", "مرحبا بالعالم John"}}, -1, 7.5 * 72},
        {"standard dialogue", page_layout::standard, {{"character", "JOHN"}, {"dialogue", "שלום עולם 42"}}, -1, 6.0 * 72},
        {"classic action", page_layout::classic, {{"action", "مرحبا بالعالم"}}, -1, (1.5 + 5.27) * 72},
        {"english stays left", page_layout::standard, {{"action", "Hello مرحبا"}}, 1.5 * 72, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        temp_folder dir;
        const auto words = poppler::words(write_pdf(dir.file("rtl.pdf"), request_of(c.blocks, c.layout)));
        double left = 1e9, right = 0;
        for (const auto& w : words) {
            if (w.text == "JOHN") continue;
            left = std::min(left, w.x_min);
            right = std::max(right, w.x_max);
        }
        if (c.right > 0) EXPECT_NEAR(right, c.right, 1.5);
        if (c.left > 0) EXPECT_NEAR(left, c.left, 0.5);
    }
}

// Lines break where the script allows and are as wide as they print: no wider than the column, nothing
// lost, no line starting with closing punctuation; marks take no column.
TEST(WritingSystems, LinesBreakByTheScriptsRulesWithinTheColumnsWidth) {
    std::string japanese, thai, hindi;
    for (int i = 0; i < 12; ++i) japanese += "日本語の文章です、改行は句読点の前に来ません。";
    for (int i = 0; i < 20; ++i) thai += "สวัสดีชาวโลก";
    for (int i = 0; i < 15; ++i) hindi += "क्षत्रिय कृष्ण हिन्दी में लिखते हैं। ";
    for (const auto& [name, text, joiner] : {std::tuple{"japanese", japanese, ""}, std::tuple{"thai", thai, ""},
                                             std::tuple{"hindi", hindi, " "}}) {
        SCOPED_TRACE(name);
        script_document script;
        script.blocks.push_back({"action", text});
        const auto pages = lay_out_standard(script, {});
        std::string joined;
        size_t lines = 0;
        for (const auto& page : pages.pages)
            for (const auto& line : page.lines) {
                const std::u32string printed = decode_utf8(line.text);
                EXPECT_LE(text_width(pdf_font::courier_prime, 12, printed), 60 * 7.2 + 1e-6) << line.text;
                EXPECT_TRUE(printed.front() != U'、' && printed.front() != U'。') << line.text;
                joined += (joined.empty() ? "" : joiner) + line.text;
                ++lines;
            }
        EXPECT_EQ(joined, std::string(name) == std::string("hindi") ? text.substr(0, text.size() - 1) : text);
        // Full lines: the text's whole width over a line's, rounded up, give or take a line.
        const double whole = text_width(pdf_font::courier_prime, 12, decode_utf8(text));
        EXPECT_LE(lines, static_cast<size_t>(whole / (60 * 7.2)) + 2);
        // A page's worth asked on its own breaks as the whole text does.
        const std::u32string text32 = decode_utf8(text);
        const auto wrapped = wrap_columns(text32, 60);
        ASSERT_GT(wrapped.size(), 2u);
        EXPECT_EQ(wrap_columns(text32, 60, 2), std::vector<text_span>(wrapped.begin(), wrapped.begin() + 2));
        // Devanagari's marks take no column: more characters fit on a line than its 60 columns.
        if (std::string(name) == "hindi") EXPECT_GT(decode_utf8(pages.pages[0].lines[0].text).size(), 60u);
    }
}

// Thai, Lao, Khmer and Myanmar have no spaces between words: their lines still end between words.
TEST(WritingSystems, ScriptsWithoutSpacesBreakBetweenWords) {
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"thai", {"สวัสดี", "ชาว", "โลก"}},
        {"lao", {"ສະບາຍດີ", "ໂລກ"}},
        {"khmer", {"សួស្តី", "ពិភពលោក"}},
        {"myanmar", {"မင်္ဂလာ", "ပါ", "ကမ္ဘာ"}},
    };
    for (const auto& [name, words] : cases) {
        SCOPED_TRACE(name);
        std::string text;
        for (int i = 0; i < 25; ++i)
            for (const auto& word : words) text += word;
        script_document script;
        script.blocks.push_back({"action", text});
        const auto pages = lay_out_standard(script, {});
        const auto& lines = pages.pages.at(0).lines;
        ASSERT_GT(lines.size(), 2u);
        for (const auto& line : lines) {
            std::string_view rest = line.text;
            while (!rest.empty()) {
                auto word = std::find_if(words.begin(), words.end(), [&](const std::string& w) { return rest.starts_with(w); });
                ASSERT_NE(word, words.end()) << "cut inside a word: " << line.text;
                rest.remove_prefix(word->size());
            }
        }
    }
}

// A bold word inside a line of Hindi prints in Noto's bold face and an underlined one is underlined
// alone; the line still copies back whole.
TEST(WritingSystems, StylesChangeWithinALineOfAnotherScript) {
    const std::u32string text = U"राज बोला और चला गया।";
    script_block block{"action", encode_utf8(text)};
    block.styles = {{4, 8, text_style::bold}, {12, 15, text_style::underline}};
    temp_folder dir;
    const std::string pdf = write_pdf(dir.file("styled.pdf"), request_of({block}));
    EXPECT_EQ(letters(poppler::run("pdftotext -enc UTF-8 " + poppler::quote(pdf) + " -")), letters(encode_utf8(text)));
    std::set<std::string> faces;
    for (const auto& font : poppler::fonts(pdf)) faces.insert(font.name.substr(7));
    EXPECT_TRUE(faces.contains("NotoSansDevanagari-Bold") && faces.contains("NotoSansDevanagari-Regular"));

    const auto layout = lay_out_standard_pdf(request_of({block}), [](std::string_view) { return -1; });
    std::vector<rule_op> rules;
    for (const auto& op : layout.pages.at(0).ops)
        if (const auto* rule = std::get_if<rule_op>(&op)) rules.push_back(*rule);
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_NEAR(rules[0].width, text_width(pdf_font::courier_prime, 12, U"चला") / 72, 1e-6);
    EXPECT_GT(rules[0].x, 1.5 + text_width(pdf_font::courier_prime, 12, U"राज बोला और") / 72);
}

// Emoji are drawn from the colour font as pictures and copy back as the characters; without the colour
// font they are DejaVu's black outlines.
TEST(WritingSystems, EmojiArePicturesThatCopyAsText) {
    temp_folder dir;
    const std::string line = "Smile \U0001F600 and \U0001F468\u200D\U0001F469\u200D\U0001F467 now";
    const std::string pdf = write_pdf(dir.file("emoji.pdf"), request_of({{"action", line}}));
    EXPECT_EQ(letters(poppler::run("pdftotext -enc UTF-8 " + poppler::quote(pdf) + " -")), letters(line));
    auto images = [](const std::string& file) {
        const std::string list = poppler::run("pdfimages -list " + poppler::quote(file));
        return std::count(list.begin(), list.end(), '\n') - 2;  // two header lines; each image and its mask
    };
    EXPECT_EQ(images(pdf), 4);  // the face and the family (one picture for the sequence), each with a mask

    temp_folder::put(dir.file("film.fountain"), "INT. HOUSE - DAY\n\nSmile \U0001F600 now\n");
    temp_folder::put(dir.file("fonts.conf"), "<?xml version=\"1.0\"?><fontconfig><dir>/usr/share/fonts/truetype/dejavu</dir><cachedir>" +
                                                 dir.file("cache") + "</cachedir></fontconfig>");
    const auto q = poppler::quote;
    const std::string bare = dir.file("bare.pdf");
    EXPECT_EQ(std::system(("FONTCONFIG_FILE=" + q(dir.file("fonts.conf")) + " " + REELQUILL_EXPORT_TOOL + " " +
                           q(dir.file("film.fountain")) + " --pdf " + q(bare))
                              .c_str()),
              0);
    EXPECT_EQ(images(bare), 0);
    const auto fonts = poppler::fonts(bare);
    EXPECT_TRUE(std::any_of(fonts.begin(), fonts.end(), [](const poppler::font& f) { return f.name.ends_with("+DejaVuSans"); }));
    EXPECT_NE(poppler::run("pdftotext -enc UTF-8 " + q(bare) + " -").find("Smile \U0001F600 now"), std::string::npos);
}

// Dialogue in Japanese at the page's foot is split after a sentence's "。", though no space follows it.
TEST(WritingSystems, JapaneseDialogueSplitsAtTheFootAfterASentence) {
    script_document script;
    std::string filler;
    for (int i = 0; i < 44; ++i) filler += (i ? " " : "") + std::string(60, 'x');
    std::string speech;
    for (int i = 0; i < 6; ++i) speech += "私は一晩中あなたを待っていたのに、あなたは帰ってこなかった。";
    script.blocks = {{"action", filler}, {"character", "ANA"}, {"dialogue", speech}};
    const auto pages = lay_out_standard(script, {});
    ASSERT_GE(pages.pages.size(), 2u);
    std::string before;
    bool more = false;
    for (const auto& line : pages.pages[0].lines) {
        if (line.kind == line_kind::more) more = true;
        else if (line.kind == line_kind::dialogue) before = line.text;
    }
    EXPECT_TRUE(more);
    EXPECT_TRUE(before.ends_with("。")) << before;
}

struct outcome {
    int status;
    std::string output;
};

outcome run_tool(const std::string& environment, const std::string& arguments) {
    std::string out;
    FILE* pipe = ::popen((environment + " " + REELQUILL_EXPORT_TOOL + " " + arguments + " 2>&1").c_str(), "r");
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// The command-line tool: a script with no installed font is named with the package to install (here a
// font set of DejaVu only), and the text export writes every script as it was written.
TEST(WritingSystems, TheToolWarnsOfMissingFontsAndWritesTextInLogicalOrder) {
    temp_folder dir;
    const std::string arabic = "مرحبا John ١٢٣";
    temp_folder::put(dir.file("film.fountain"),
                     "INT. வீடு - DAY\n\nவணக்கம் தமிழ்\n\n" + arabic + "\n\nこんにちは\n\nHello.\n");
    temp_folder::put(dir.file("fonts.conf"), "<?xml version=\"1.0\"?><fontconfig><dir>/usr/share/fonts/truetype/dejavu</dir><cachedir>" +
                                                 dir.file("cache") + "</cachedir></fontconfig>");
    const auto q = poppler::quote;
    auto bare = run_tool("FONTCONFIG_FILE=" + q(dir.file("fonts.conf")),
                         q(dir.file("film.fountain")) + " --pdf " + q(dir.file("bare.pdf")));
    EXPECT_EQ(bare.status, 0);
    // DejaVu has Arabic letters of its own; nothing there has Japanese or Tamil.
    EXPECT_EQ(bare.output,
              "reelquill-export: No font for Japanese text: install fonts-noto-cjk\n"
              "reelquill-export: No font for Tamil text: install fonts-noto-core\n");
    // A report's PDF warns as the script's does.
    auto report = run_tool("FONTCONFIG_FILE=" + q(dir.file("fonts.conf")),
                           q(dir.file("film.fountain")) + " --report scenes --pdf " + q(dir.file("scenes.pdf")));
    EXPECT_EQ(report.status, 0);
    EXPECT_EQ(report.output, "reelquill-export: No font for Tamil text: install fonts-noto-core\n");

    auto full = run_tool("", q(dir.file("film.fountain")) + " --pdf " + q(dir.file("film.pdf")) + " --txt " +
                                 q(dir.file("classic.txt")));
    EXPECT_EQ(full.status, 0);
    EXPECT_EQ(full.output, "");
    EXPECT_NE(temp_folder::contents(dir.file("classic.txt")).find("\n\n" + arabic + "\n\n"), std::string::npos);

    // Standard text: the right-to-left block at the action's column like any other, in logical order.
    auto standard = run_tool("", q(dir.file("film.fountain")) + " --layout standard --txt " + q(dir.file("standard.txt")));
    EXPECT_EQ(standard.status, 0);
    EXPECT_NE(temp_folder::contents(dir.file("standard.txt")).find("\n" + std::string(15, ' ') + arabic + "\n"),
              std::string::npos);
}

}  // namespace
