// The Standard layout's PDF read back with poppler-utils: paper, places in inches, page numbers.
#include "layout/standard_pdf.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "file_service.hpp"
#include "layout/standard_pages.hpp"
#include "pdf_export.hpp"
#include "poppler.hpp"
#include "temp_folder.hpp"

namespace {

using namespace rq::core;


export_request two_page_request(paper_size paper) {
    export_request request;
    request.title = "the long night";
    request.author = "Ann Writer";
    request.contact = "ann@example.com";
    request.draft_date = "First draft 12/16/2026";
    request.options = {.title_page = true, .characters = true};
    request.characters = {{"John", std::nullopt, "Tall."}};
    request.pages = {page_layout::standard, {.paper = paper}};
    request.script.blocks.push_back({"sceneHeading", "int. café - day"});
    const std::string speech = "I waited for you all night long. You never came home. Where were you? Nobody knew.";
    // Nine speeches of three lines, then one that the page's foot splits.
    for (int i = 0; i < 10; ++i) {
        request.script.blocks.push_back({"character", "john"});
        request.script.blocks.push_back({"dialogue", i < 9 ? speech : speech + " " + speech + " " + speech});
    }
    return request;
}

std::string write_pdf(const temp_folder& dir, export_request request) {
    const std::string path = dir.file("standard.pdf");
    auto written = rq::write_file_atomic(path, [&](byte_sink& sink) -> rq::result<rq::unit> {
        auto report = export_pdf(std::move(request), sink);
        if (!report) return rq::fail(report.error());
        return rq::unit{};
    });
    EXPECT_TRUE(written);
    return path;
}

const poppler::word* find(const std::vector<poppler::word>& words, int page, const std::string& text) {
    for (const auto& w : words)
        if (w.page == page && w.text == text) return &w;
    ADD_FAILURE() << "no word '" << text << "' on page " << page;
    return nullptr;
}

TEST(StandardPdf, LinesStandWhereTheLayoutPutsThem) {
    for (auto [paper, size] : {std::pair{paper_size::letter, "612 x 792 pts (letter)"},
                               std::pair{paper_size::a4, "595.276 x 841.89 pts (A4)"}}) {
        SCOPED_TRACE(size);
        temp_folder dir;
        const auto request = two_page_request(paper);
        const auto pages = lay_out_standard(request.script, request.pages.standard);
        ASSERT_EQ(pages.pages.size(), 2u);
        const std::string pdf = write_pdf(dir, request);
        // The title page, the script, the characters on a page of the same paper; no credit footer.
        EXPECT_EQ(poppler::info(pdf, "Pages"), "4");
        const auto sizes = poppler::run("pdfinfo -f 1 -l 4 " + poppler::quote(pdf));
        for (int page = 1; page <= 4; ++page)
            EXPECT_NE(sizes.find("Page    " + std::to_string(page) + " size:  " + size), std::string::npos) << sizes;
        const auto text = poppler::run("pdftotext " + poppler::quote(pdf) + " -");
        EXPECT_EQ(text.find("Created with"), std::string::npos);
        EXPECT_NE(text.find("CHARACTERS"), std::string::npos);

        const auto words = poppler::words(pdf);
        // Poppler's word boxes end at the font's descent below the baseline: taken from the first line,
        // where it must be a 12 pt face's (2 to 5 pt).
        const auto* first = find(words, 2, "INT.");
        ASSERT_TRUE(first);
        const double descent = first->y_max / 72 - standard::baseline(0);
        EXPECT_GT(descent, 2.0 / 72);
        EXPECT_LT(descent, 5.0 / 72);
        struct {
            int page;
            std::string word;
            double left, baseline;  // inches
        } expected[] = {
            {1, "THE", (standard::paper_width(paper) - 1.4) / 2, 0},  // "THE LONG NIGHT" centred: 1.4 in
            {2, "INT.", 1.5, 1.0 + 1.0 / 6},
            {2, "CAFÉ", 2.0, 1.0 + 1.0 / 6},
            {2, "JOHN", 3.7, 1.0 + 3.0 / 6},
            {2, "I", 2.5, 1.0 + 4.0 / 6},
            {2, "(MORE)", 3.7, 0},
            {3, "2.", 7.3, 0.5},
            {3, "(CONT'D)", 4.2, 1.0 + 1.0 / 6},
        };
        for (const auto& e : expected) {
            const auto* w = find(words, e.page, e.word);
            if (!w) continue;
            EXPECT_NEAR(w->x_min / 72, e.left, 0.01) << e.word;
            if (e.baseline > 0) {
                EXPECT_NEAR(w->y_max / 72 - descent, e.baseline, 0.01) << e.word;
            }
        }
        // Courier Prime is embedded, as a subset, with its text readable (the list pages are in Helvetica).
        const auto fonts = poppler::fonts(pdf);
        EXPECT_FALSE(fonts.empty());
        for (const auto& font : fonts) {
            if (font.name.starts_with("Helvetica")) continue;
            EXPECT_NE(font.name.find("CourierPrime"), std::string::npos) << font.name;
            EXPECT_TRUE(font.embedded && font.subset && font.unicode) << font.name;
        }
        // The page number ends at 7.5 in; the first script page has none.
        if (const auto* number = find(words, 3, "2.")) {
            EXPECT_NEAR(number->x_max / 72, 7.5, 0.01);
        }
        for (const auto& w : words) EXPECT_FALSE(w.page == 2 && w.text == "1.") << "page 1 is not numbered";
        // The title page's foot: the contact block on the left, the draft date ending at 7.5 in on the right.
        if (const auto* contact = find(words, 1, "ann@example.com")) {
            EXPECT_NEAR(contact->x_min / 72, 1.5, 0.01);
            EXPECT_NEAR(contact->y_max / 72 - descent, standard::baseline(53), 0.01);
        }
        if (const auto* date = find(words, 1, "12/16/2026")) {
            EXPECT_NEAR(date->x_max / 72, 7.5, 0.01);
            EXPECT_NEAR(date->y_max / 72 - descent, standard::baseline(53), 0.01);
        }
    }
}

// Courier Prime's Latin part, then its Latin Extended part, then the bundled DejaVu Sans Mono, each at
// Courier's 0.6 em so that the columns stay where the layout counted them.
TEST(StandardPdf, CharactersBeyondCourierPrimeFallBackInColumn) {
    temp_folder dir;
    export_request request;
    request.pages.layout = page_layout::standard;
    request.script.blocks.push_back({"action", "Café Łódź Ωμέγα end"});
    const std::string pdf = write_pdf(dir, std::move(request));
    const auto words = poppler::words(pdf);
    struct {
        std::string word;
        double left;
    } expected[] = {{"Café", 1.5}, {"Łódź", 2.0}, {"Ωμέγα", 2.5}, {"end", 3.1}};
    for (const auto& e : expected)
        if (const auto* w = find(words, 1, e.word)) {
            EXPECT_NEAR(w->x_min / 72, e.left, 0.01) << e.word;
        }
    std::vector<std::string> names;
    for (const auto& font : poppler::fonts(pdf)) {
        EXPECT_TRUE(font.embedded && font.subset) << font.name;
        names.push_back(font.name.substr(font.name.find('+') + 1));
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"CourierPrime-Regular", "CourierPrime-Regular", "DejaVuSansMono"}));
}

// Marked text prints in Courier Prime's bold and italic faces, and underlined runs get a rule under
// exactly their columns.
TEST(StandardPdf, MarksPrintInTheirFacesWithUnderlines) {
    export_request request;
    request.pages.layout = page_layout::standard;
    script_block block{"action", "plain bold italic both under end"};
    block.styles = {{6, 10, text_style::bold},
                    {11, 17, text_style::italic},
                    {18, 22, text_style::bold | text_style::italic},
                    {23, 28, text_style::underline}};
    request.script.blocks.push_back(block);

    const auto layout = lay_out_standard_pdf(request, [](std::string_view) { return -1; });
    ASSERT_EQ(layout.pages.size(), 1u);
    std::vector<std::pair<pdf_font, std::string>> runs;
    std::vector<rule_op> rules;
    for (const auto& op : layout.pages[0].ops) {
        if (const auto* t = std::get_if<text_op>(&op)) runs.emplace_back(t->font, t->text);
        if (const auto* r = std::get_if<rule_op>(&op)) rules.push_back(*r);
    }
    EXPECT_EQ(runs, (std::vector<std::pair<pdf_font, std::string>>{
                        {pdf_font::courier_prime, "plain "},
                        {pdf_font::courier_prime_bold, "bold"},
                        {pdf_font::courier_prime, " "},
                        {pdf_font::courier_prime_italic, "italic"},
                        {pdf_font::courier_prime, " "},
                        {pdf_font::courier_prime_bold_italic, "both"},
                        {pdf_font::courier_prime, " "},
                        {pdf_font::courier_prime, "under"},
                        {pdf_font::courier_prime, " end"},
                    }));
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_NEAR(rules[0].x, 1.5 + 2.3, 1e-9);
    EXPECT_NEAR(rules[0].width, 0.5, 1e-9);

    temp_folder dir;
    const std::string pdf = write_pdf(dir, std::move(request));
    std::vector<std::string> names;
    for (const auto& font : poppler::fonts(pdf)) {
        EXPECT_TRUE(font.embedded && font.subset) << font.name;
        names.push_back(font.name.substr(font.name.find('+') + 1));
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"CourierPrime-Bold", "CourierPrime-BoldItalic", "CourierPrime-Italic",
                                               "CourierPrime-Regular"}));
    // The runs still read as one line of words in their columns.
    const auto words = poppler::words(pdf);
    if (const auto* w = find(words, 1, "under")) EXPECT_NEAR(w->x_min / 72, 3.8, 0.01);
    if (const auto* w = find(words, 1, "end")) EXPECT_NEAR(w->x_min / 72, 4.4, 0.01);
}

// Notes left out of a line do not move the marks after them; lyrics are italic.
TEST(StandardPdf, MarksStayOnTheirTextAroundNotesAndLyricsAreItalic) {
    export_request request;
    request.pages.layout = page_layout::standard;
    request.script.blocks = {
        {.type = "action", .text = "a [[x]] bold " + std::string(60, 'w') + " [[y]] end",
         .styles = {{8, 12, text_style::bold}, {80, 83, text_style::underline}}},
        {.type = "dialogue", .text = "La la", .lyrics = true},
    };
    const auto layout = lay_out_standard_pdf(request, [](std::string_view) { return -1; });
    ASSERT_EQ(layout.pages.size(), 1u);
    std::vector<std::pair<pdf_font, std::string>> runs;
    std::vector<rule_op> rules;
    for (const auto& op : layout.pages[0].ops) {
        if (const auto* t = std::get_if<text_op>(&op)) runs.emplace_back(t->font, t->text);
        if (const auto* r = std::get_if<rule_op>(&op)) rules.push_back(*r);
    }
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_NEAR(rules[0].width, 0.3, 1e-9);
    EXPECT_EQ(runs, (std::vector<std::pair<pdf_font, std::string>>{
                        {pdf_font::courier_prime, "a "},
                        {pdf_font::courier_prime_bold, "bold"},
                        {pdf_font::courier_prime, std::string(60, 'w')},
                        {pdf_font::courier_prime, "end"},  // underlined
                        {pdf_font::courier_prime_italic, "La la"},
                    }));
}

// Asked for, the credit is back at the foot of every page, centred on the paper in use.
TEST(StandardPdf, CreditFooterOnlyWhenAsked) {
    for (bool asked : {false, true}) {
        SCOPED_TRACE(asked);
        temp_folder dir;
        auto request = two_page_request(paper_size::a4);
        request.options.credit_footer = asked;
        const std::string pdf = write_pdf(dir, std::move(request));
        int credits = 0;
        for (const auto& w : poppler::words(pdf)) {
            if (w.text != "Created") continue;
            ++credits;
            EXPECT_NEAR(w.y_max / 72, standard::paper_height(paper_size::a4) - 0.5, 0.06);
        }
        EXPECT_EQ(credits, asked ? 4 : 0);  // title page, two script pages, the characters
    }
}

}  // namespace
