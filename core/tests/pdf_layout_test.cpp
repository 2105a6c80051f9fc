#include "pdf_layout.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using rq::core::export_request;
using rq::core::image_op;
using rq::core::list_entry;
using rq::core::pdf_font;
using rq::core::pdf_layout;
using rq::core::script_block;
using rq::core::text_op;

// texts() leaves out any text op equal to this string, so a script line with exactly these words
// would also be hidden from the helpers.
constexpr const char* footer = "Created with ReelQuill";

// The closing empty paragraph prints nothing. The title-page test expects six lines from these
// blocks, two of which come from the wrapped action.
const std::vector<script_block> sample = {
    {"sceneHeading", "INT. KITCHEN - DAY"},
    {"action", "Sunlight streams through the window. JOHN (30s) pours a cup of coffee. He looks exhausted."},
    {"character", "JOHN"},
    {"parenthetical", "(sighs)"},
    {"dialogue", "Another long day."},
    {"paragraph", ""},
};

pdf_layout lay_out(const export_request& request, std::function<int(std::string_view)> images = nullptr) {
    // The default image lookup answers 0 for every URL. ListEntries supplies its own lookup to see
    // which URLs are asked for and how a negative answer is handled.
    if (!images) images = [](std::string_view) { return 0; };
    return rq::core::lay_out_pdf(request, images);
}

std::vector<const text_op*> texts(const pdf_layout& layout, size_t page, bool with_footer = false) {
    std::vector<const text_op*> out;
    // pages.at throws for a missing page, which gtest reports as a test failure instead of reading
    // out of range.
    for (const auto& op : layout.pages.at(page).ops)
        if (auto* t = std::get_if<text_op>(&op); t && (with_footer || t->text != footer)) out.push_back(t);
    return out;
}

std::vector<std::string> words(const pdf_layout& layout, size_t page) {
    std::vector<std::string> out;
    for (auto* t : texts(layout, page)) out.push_back(t->text);
    return out;
}

struct placed {
    size_t page;
    const text_op* op;
};

placed find(const pdf_layout& layout, const std::string& text) {
    for (size_t p = 0; p < layout.pages.size(); ++p)
        for (auto* t : texts(layout, p))
            if (t->text == text) return {p, t};
    // On a miss, the failure is recorded and a pointer to a static empty op on page 0 is returned.
    // Callers can then keep dereferencing op without crashing, and the test still reports every
    // missing text.
    ADD_FAILURE() << "no text '" << text << "'";
    static const text_op none{};
    return {0, &none};
}

std::string hundredths(double value) {
    char out[32];
    // The tiny nudge keeps a value that should end in 5 at the third decimal, but is stored a hair
    // below it, from rounding down. Without it, a position built from sums such as 1 + 29 * 0.32
    // could print one hundredth low.
    std::snprintf(out, sizeof out, "%.2f", value + 1e-9);
    return out;
}

export_request script_only(std::vector<script_block> blocks) {
    export_request request;
    // Only the blocks are set. Default options print the script and nothing else, as the 'script
    // only' case in OptionCombinations shows.
    request.script.blocks = std::move(blocks);
    return request;
}

std::vector<script_block> one_line_actions(int count) {
    // Each block is a one-line action, and with a blank line between blocks they sit 0.32 in
    // apart. So 30 fit on a page: the 30th starts at 1 + 29 * 0.32 = 10.28, and a 31st at 10.60
    // would end past 10.69.
    return std::vector<script_block>(static_cast<size_t>(count), {"action", "A line."});
}

TEST(PdfLayout, SampleScriptAfterTheTitlePage) {
    auto request = script_only(sample);
    request.options.title_page = true;
    request.title = "Untitled Project";
    auto layout = lay_out(request);
    ASSERT_EQ(layout.pages.size(), 2u);
    // The action wraps at 52 characters. Its first line ends at '(30s)', 47 characters, because
    // adding ' pours' would make 53. Lines within a block are 0.16 in apart and blocks 0.32 in, so
    // JOHN sits at 1.64 + 0.32 = 1.96, and the script starts on page index 1, after the title
    // page.
    struct {
        const char* text;
        pdf_font font;
        const char* x;
        const char* y;
    } expected[] = {
        {"INT. KITCHEN - DAY", pdf_font::courier_bold, "1.50", "1.16"},
        {"Sunlight streams through the window. JOHN (30s)", pdf_font::courier, "1.50", "1.48"},
        {"pours a cup of coffee. He looks exhausted.", pdf_font::courier, "1.50", "1.64"},
        {"JOHN", pdf_font::courier, "3.50", "1.96"},
        {"(sighs)", pdf_font::courier, "3.00", "2.28"},
        {"Another long day.", pdf_font::courier, "2.50", "2.60"},
    };
    auto lines = texts(layout, 1);
    ASSERT_EQ(lines.size(), std::size(expected));
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i]->text, expected[i].text);
        EXPECT_EQ(lines[i]->font, expected[i].font) << expected[i].text;
        EXPECT_EQ(lines[i]->size, 12);
        EXPECT_EQ(hundredths(lines[i]->x), expected[i].x) << expected[i].text;
        EXPECT_EQ(hundredths(lines[i]->y), expected[i].y) << expected[i].text;
    }
}

TEST(PdfLayout, TitlePageFields) {
    // The title is upper-cased and centred in 24-point bold, where a character is 0.2 in wide,
    // about a centre near 4.13 in. 'Written by' is 10 characters of 0.1 in, so it starts at 4.13 -
    // 0.5 = 3.63. The author is kept as typed, and contact lines go at the left margin 0.19 in
    // apart, from 10.19 down.
    struct {
        std::string title, author, contact;
        std::vector<std::tuple<std::string, pdf_font, std::string, std::string>> lines;  // text, font, x, y
    } cases[] = {
        {"",
         "",
         "",
         {{"UNTITLED", pdf_font::courier_bold, "3.33", "4.85"},  // centred: 8 characters of 0.2 in
          {"Written by", pdf_font::courier, "3.63", "5.85"},
          {"Unknown Author", pdf_font::courier, "3.43", "6.04"}}},
        {"My film",
         "jane doe",
         "Jane\nPhone\nStreet",
         {{"MY FILM", pdf_font::courier_bold, "3.43", "4.85"},
          {"Written by", pdf_font::courier, "3.63", "5.85"},
          {"jane doe", pdf_font::courier, "3.73", "6.04"},  // printed as typed
          {"Jane", pdf_font::courier, "1.00", "10.19"},
          {"Phone", pdf_font::courier, "1.00", "10.38"},
          {"Street", pdf_font::courier, "1.00", "10.57"}}},
    };
    for (const auto& c : cases) {
        export_request request;
        // Only the title page is ticked. Turning the script off still leaves a second page
        // carrying nothing but the footer, which the last check in the loop asserts.
        request.options = {.title_page = true, .script = false};
        request.title = c.title;
        request.author = c.author;
        request.contact = c.contact;
        auto layout = lay_out(request);
        ASSERT_EQ(layout.pages.size(), 2u);
        auto lines = texts(layout, 0);
        ASSERT_EQ(lines.size(), c.lines.size()) << c.title;
        for (size_t i = 0; i < lines.size(); ++i) {
            auto [text, font, x, y] = c.lines[i];
            EXPECT_EQ(lines[i]->text, text);
            EXPECT_EQ(lines[i]->font, font) << text;
            // The title is the only 24-point text; every other title-page line is 12 point.
            EXPECT_EQ(lines[i]->size, font == pdf_font::courier_bold ? 24 : 12) << text;
            EXPECT_EQ(hundredths(lines[i]->x), x) << text;
            EXPECT_EQ(hundredths(lines[i]->y), y) << text;
        }
        EXPECT_TRUE(texts(layout, 1).empty());
    }
}

TEST(PdfLayout, FooterOnEveryPage) {
    export_request request = script_only(one_line_actions(100));
    request.options.title_page = true;
    request.options.props = true;
    request.props = {{"Lamp", {}, ""}};
    auto layout = lay_out(request);
    ASSERT_EQ(layout.pages.size(), 6u);  // title, 30 actions a page, props
    // The footer is the last op of every page, the title and props pages included, and it sits at
    // 11.19 in, below the 10.69 limit of the body.
    for (const auto& page : layout.pages) {
        auto* last = std::get_if<text_op>(&page.ops.back());
        ASSERT_TRUE(last);
        EXPECT_EQ(last->text, footer);
        EXPECT_EQ(last->font, pdf_font::courier_oblique);
        EXPECT_EQ(last->size, 10);
        EXPECT_EQ(last->colour, (rq::core::rgb{150, 150, 150}));
        EXPECT_EQ(hundredths(last->x), "3.22");  // 22 characters of 1/12 in, centred on 4.134
        EXPECT_EQ(hundredths(last->y), "11.19");
    }
}

TEST(PdfLayout, SceneHeadingGetsALineAboveAndMovesWhole) {
    struct {
        int actions_before;
        size_t page;
        const char* y;
        const char* after_y;
    } cases[] = {
        {0, 0, "1.16", "1.48"},    // the extra line, even at the top of a page
        {29, 0, "10.44", "1.00"},  // 1 + 29 * 0.32 = 10.28, + 0.16; it ends at 10.60, above 10.69
        {30, 1, "1.00", "1.32"},   // it would end at 10.92: moved whole, without its extra line
    };
    // The heading's y shows whether it kept its extra line: 1.16 at the top of the script, but
    // 1.00 when moved to a new page. after_y shows whether the following action still fit on the
    // first page.
    for (const auto& c : cases) {
        auto blocks = one_line_actions(c.actions_before);
        blocks.push_back({"sceneHeading", "EXT. ROAD - NIGHT"});
        blocks.push_back({"action", "After."});
        auto layout = lay_out(script_only(blocks));
        auto heading = find(layout, "EXT. ROAD - NIGHT");
        EXPECT_EQ(heading.page, c.page) << c.actions_before;
        EXPECT_EQ(hundredths(heading.op->y), c.y) << c.actions_before;
        EXPECT_EQ(hundredths(find(layout, "After.").op->y), c.after_y) << c.actions_before;
    }
}

TEST(PdfLayout, BlocksMoveWholeToTheNextPage) {
    auto two = one_line_actions(29);  // y = 10.28
    two.push_back({"action", "first\nsecond"});
    // The two-line action starts at 10.28, and its second line ends at 10.60, inside 10.69, so the
    // block stays whole on page 0.
    auto fits = lay_out(script_only(two));
    EXPECT_EQ(find(fits, "second").page, 0u);
    EXPECT_EQ(hundredths(find(fits, "second").op->y), "10.44");

    auto three = one_line_actions(29);
    three.push_back({"dialogue", "first\nsecond\nthird"});  // would end at 10.76
    // The three-line dialogue moves to the next page as a whole, instead of splitting into two
    // lines and one.
    auto moved = lay_out(script_only(three));
    ASSERT_EQ(moved.pages.size(), 2u);
    EXPECT_EQ(find(moved, "first").page, 1u);
    EXPECT_EQ(hundredths(find(moved, "first").op->y), "1.00");
    EXPECT_EQ(hundredths(find(moved, "third").op->y), "1.32");

    // Empty blocks are blank lines and never start a page of their own.
    auto blanks = one_line_actions(30);  // y = 10.60
    blanks.push_back({"paragraph", ""});
    blanks.push_back({"paragraph", ""});
    // The blank paragraphs would fall at 10.60 and below, yet the script still lays out on a
    // single page.
    EXPECT_EQ(lay_out(script_only(blanks)).pages.size(), 1u);
}

TEST(PdfLayout, BlockTallerThanAPageContinuesOnTheNextPages) {
    std::string text;
    // Builds 130 text lines numbered 1 to 130 in one block, so each line can be found by its
    // number.
    for (int i = 1; i <= 130; ++i) text += (i > 1 ? "\n" : "") + std::to_string(i);
    auto layout = lay_out(script_only({{"action", "Before."}, {"action", text}, {"action", "After."}}));
    ASSERT_EQ(layout.pages.size(), 4u);
    // The block starts a new page, as any block that does not fit, and fills each page to its margin.
    EXPECT_EQ(words(layout, 0), std::vector<std::string>{"Before."});
    struct {
        const char* text;
        size_t page;
        const char* y;
    } cases[] = {{"1", 1, "1.00"},   {"60", 1, "10.44"}, {"61", 2, "1.00"},    {"120", 2, "10.44"},
                 {"121", 3, "1.00"}, {"130", 3, "2.44"}, {"After.", 3, "2.76"}};
    for (const auto& c : cases) {
        auto line = find(layout, c.text);
        EXPECT_EQ(line.page, c.page) << c.text;
        EXPECT_EQ(hundredths(line.op->y), c.y) << c.text;
    }
    // Every body line, footer excluded, must end by 10.69 once its 0.16 in height is added.
    for (size_t p = 0; p < layout.pages.size(); ++p)
        for (auto* t : texts(layout, p)) EXPECT_LE(t->y + 0.16, 10.69) << t->text;
}

TEST(PdfLayout, ElementTableSetsFontPositionAndWidth) {
    struct {
        const char* type;
        pdf_font font;
        const char* x;
        size_t width_chars;
    } cases[] = {
        {"sceneHeading", pdf_font::courier_bold, "1.50", 52},
        {"action", pdf_font::courier, "1.50", 52},
        {"shot", pdf_font::courier, "1.50", 52},
        {"paragraph", pdf_font::courier, "1.50", 52},
        {"heading", pdf_font::courier, "1.50", 52},
        {"character", pdf_font::courier, "3.50", 30},
        {"dialogue", pdf_font::courier, "2.50", 35},
        {"parenthetical", pdf_font::courier, "3.00", 25},
        {"transition", pdf_font::courier, "5.50", 20},
    };
    for (const auto& c : cases) {
        // A single word one character wider than its column has no space to break at, so it is cut
        // after exactly width_chars characters. Two lines on the page prove the cut happened once.
        // At 0.1 in a character, the 52-character action column is 5.2 in wide.
        auto layout = lay_out(script_only({{c.type, std::string(c.width_chars + 1, 'm')}}));
        auto lines = texts(layout, 0);
        ASSERT_EQ(lines.size(), 2u) << c.type;
        EXPECT_EQ(lines[0]->text.size(), c.width_chars) << c.type;
        EXPECT_EQ(lines[0]->font, c.font) << c.type;
        EXPECT_EQ(hundredths(lines[0]->x), c.x) << c.type;
    }
}

// Notes, boneyard and synopses are not printed (a block of nothing else leaves no line), a page break
// starts a page, lyrics are oblique and centred action sits in the middle of the action column.
TEST(PdfLayout, ScriptAttributes) {
    auto layout = lay_out(script_only({
        {"action", "Go. [[fix]] /* cut */"},
        {"action", "[[only a note]]"},
        {.type = "paragraph", .text = "Synopsis.", .synopsis = true},
        {"action", "On."},
        {.type = "horizontalRule", .page_break = true},
        {.type = "dialogue", .text = "La la", .lyrics = true},
        {.type = "action", .text = "THE END", .centered = true},
        {"action", "open [[ note"},
    }));
    ASSERT_EQ(layout.pages.size(), 2u);
    EXPECT_EQ(words(layout, 0), (std::vector<std::string>{"Go.", "On."}));
    EXPECT_EQ(hundredths(find(layout, "On.").op->y), hundredths(1 + 2 * 0.16));
    // An unclosed [[ does not start a note, so that text prints as typed.
    EXPECT_EQ(words(layout, 1), (std::vector<std::string>{"La la", "THE END", "open [[ note"}));
    const auto lyrics = find(layout, "La la");
    EXPECT_EQ(lyrics.op->font, pdf_font::courier_oblique);
    EXPECT_EQ(hundredths(lyrics.op->y), "1.00");  // at the top of the new page
    // Seven characters of 0.1 in are centred in a column that starts at 1.5 in and is 5.27 in
    // wide.
    EXPECT_EQ(hundredths(find(layout, "THE END").op->x), hundredths(1.5 + (5.27 - 7 * 0.1) / 2));
    // A break at the top of a page (here the first) makes no empty page.
    EXPECT_EQ(lay_out(script_only({{.type = "horizontalRule", .page_break = true}, {"action", "A."}})).pages.size(), 1u);
}

TEST(PdfLayout, ListEntries) {
    export_request request;
    request.options = {.script = false, .characters = true};
    request.characters = {
        {"", std::string_view("data:image/png;base64,good"), "Drawn."},
        {"Bad photo", std::string_view("data:image/png;base64,broken"), "Skipped picture."},
        {"Linked", std::string_view("https://example.com/a.png"), "Not a data URL."},
        {"Plain", std::nullopt, ""},
        {"Last", std::nullopt, "End."},
    };
    std::vector<std::string> asked;
    auto layout = lay_out(request, [&](std::string_view url) {
        asked.emplace_back(url);
        // The lookup answers image number 7 for the good URL and -1 for any other URL it is asked
        // about.
        return url.ends_with("good") ? 7 : -1;
    });
    // Only data: URLs reach the lookup; the https link and the entries without a picture are never
    // asked about.
    EXPECT_EQ(asked, (std::vector<std::string>{"data:image/png;base64,good", "data:image/png;base64,broken"}));
    ASSERT_EQ(layout.pages.size(), 2u);
    // With the script off, page 0 still exists and holds only the footer, so the list starts on
    // page 1.
    EXPECT_TRUE(texts(layout, 0).empty());

    struct {
        const char* text;
        pdf_font font;
        double size;
        const char* y;
    } cases[] = {
        {"CHARACTERS", pdf_font::helvetica_bold, 18, "1.00"},
        {"Unnamed", pdf_font::helvetica_bold, 12, "1.50"},
        {"Drawn.", pdf_font::helvetica, 12, "3.30"},  // below the picture: 1.7 + 1.6
        {"Bad photo", pdf_font::helvetica_bold, 12, "4.00"},
        {"Skipped picture.", pdf_font::helvetica, 12, "4.20"},  // a picture that cannot be drawn takes no room
        {"Linked", pdf_font::helvetica_bold, 12, "4.90"},
        {"Not a data URL.", pdf_font::helvetica, 12, "5.10"},
        {"Plain", pdf_font::helvetica_bold, 12, "5.80"},
        {"Last", pdf_font::helvetica_bold, 12, "6.50"},
    };
    // An entry with no name prints 'Unnamed'. A name sits 0.70 in below the previous entry's
    // description, or below its name when there is no description, and a description line sits
    // 0.20 in below its name.
    for (const auto& c : cases) {
        auto line = find(layout, c.text);
        EXPECT_EQ(line.page, 1u) << c.text;
        EXPECT_EQ(line.op->font, c.font) << c.text;
        EXPECT_EQ(line.op->size, c.size) << c.text;
        EXPECT_EQ(hundredths(line.op->x), "1.00") << c.text;
        EXPECT_EQ(hundredths(line.op->y), c.y) << c.text;
    }
    std::vector<image_op> images;
    for (const auto& op : layout.pages[1].ops)
        if (auto* i = std::get_if<image_op>(&op)) images.push_back(*i);
    ASSERT_EQ(images.size(), 1u);
    // The drawn picture carries the number the lookup returned and is placed at the left margin,
    // 0.20 in below its name, as a 1.5 in square.
    EXPECT_EQ(images[0].image, 7);
    EXPECT_EQ(hundredths(images[0].x), "1.00");
    EXPECT_EQ(hundredths(images[0].y), "1.70");
    EXPECT_EQ(images[0].width, 1.5);
    EXPECT_EQ(images[0].height, 1.5);
}

TEST(PdfLayout, ListPageBreaks) {
    // Entries of a name and one description line take 0.9 in: the eleventh would start at 10.5 > 9.69.
    export_request request;
    request.options = {.script = false, .locations = true};
    // Each location has a one-line description and takes 0.90 in, starting 0.50 below the heading.
    // So Place 9 lands at 1.50 + 9 * 0.90 = 9.60.
    for (int i = 0; i < 12; ++i) request.locations.push_back({"Place " + std::to_string(i), std::nullopt, "Text."});
    // A long description breaks before a line that would start below 10.69.
    request.locations.push_back({"Long", std::nullopt, std::string(162 * 50, 'i')});
    auto layout = lay_out(request);
    struct {
        const char* text;
        size_t page;
        const char* y;
    } cases[] = {{"Place 9", 1, "9.60"}, {"Place 10", 2, "1.00"}, {"Place 11", 2, "1.90"}, {"Long", 2, "2.80"}};
    // Place 10 opens page index 2 at 1.00, and the later entries continue at the same 0.90 in
    // pitch, so Long's name is at 2.80.
    for (const auto& c : cases) {
        auto line = find(layout, c.text);
        EXPECT_EQ(line.page, c.page) << c.text;
        EXPECT_EQ(hundredths(line.op->y), c.y) << c.text;
    }
    // The description's lines, 162 'i' each, run from 3.00 to 10.60 and go on at the top of page 4.
    auto on_page_3 = texts(layout, 2);
    EXPECT_EQ(hundredths(on_page_3.back()->y), "10.60");
    auto on_page_4 = texts(layout, 3);
    ASSERT_FALSE(on_page_4.empty());
    EXPECT_EQ(hundredths(on_page_4.front()->y), "1.00");
    // Page 3 also holds two names, their two descriptions and the name 'Long', hence the 5
    // subtracted. The description lines, 0.20 in apart from 3.00 to 10.60, number 39, which leaves
    // 11 for page 4.
    EXPECT_EQ(on_page_3.size() - 5 + on_page_4.size(), 50u);
}

TEST(PdfLayout, OptionCombinations) {
    using pages = std::vector<std::vector<std::string>>;
    // Every case gets the same characters and props, while locations stay empty, so ticking
    // locations adds nothing.
    const std::vector<list_entry> two = {{"Ann", std::nullopt, ""}, {"Bob", std::nullopt, ""}};
    const std::vector<list_entry> one = {{"Item", std::nullopt, ""}};
    struct {
        const char* name;
        rq::core::export_options options;
        bool with_script;
        pages expected;
    } cases[] = {
        {"nothing ticked", {.script = false}, true, {{}}},
        {"script only", {}, true, {{"A line."}}},
        {"null document", {.title_page = true}, false, {{"UNTITLED", "Written by", "Unknown Author"}, {}}},
        {"characters only", {.script = false, .characters = true}, true, {{}, {"CHARACTERS", "Ann", "Bob"}}},
        {"title page and lists without the script",
         {.title_page = true, .script = false, .characters = true, .props = true},
         true,
         {{"UNTITLED", "Written by", "Unknown Author"}, {}, {"CHARACTERS", "Ann", "Bob"}, {"PROPS", "Item"}}},
        {"empty list adds no page", {.script = false, .locations = true, .props = true}, true, {{}, {"PROPS", "Item"}}},
        {"lists in a fixed order",
         {.characters = true, .locations = true, .props = true},
         true,
         {{"A line."}, {"CHARACTERS", "Ann", "Bob"}, {"PROPS", "Item"}}},
    };
    for (const auto& c : cases) {
        export_request request;
        // Without script blocks, a title page is still followed by one page that is empty but for
        // the footer.
        if (c.with_script) request.script.blocks = {{"action", "A line."}};
        request.options = c.options;
        request.characters = two;
        request.props = one;
        auto layout = lay_out(request);
        pages actual;
        for (size_t p = 0; p < layout.pages.size(); ++p) actual.push_back(words(layout, p));
        // Pages come out as the optional title page, then the script page (present even when
        // nothing is printed on it), then each ticked, non-empty list on its own page, characters
        // before props.
        EXPECT_EQ(actual, c.expected) << c.name;
    }
}

}  // namespace
