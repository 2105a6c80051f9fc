/*
 * Lays out the Classic PDF: a title page, the script blocks and the character, location and prop
 * lists as text, picture and footer operations on pages measured in inches. A page_builder holds
 * the pages and a y cursor that each step advances, starting a new page when the next lines would
 * pass the bottom; title_page, script and lists draw through it in that order. The same script
 * pass, with `lines` set, records where each block's lines land, and the lists alone make
 * lay_out_list_pages.
 */
#include "pdf_layout.hpp"

#include <algorithm>

#include "continued_cues.hpp"
#include "layout/column_wrap.hpp"
#include "text/shaping.hpp"

namespace rq::core {
namespace {

using namespace layout;

struct element_style {
    pdf_font font;
    double x;
    double max_width;
};

// Left edge and wrap width in inches; any other type, action among them, takes the scene heading's
// column in plain Courier.
element_style style_of(std::string_view type) {
    if (type == "sceneHeading") return {pdf_font::courier_bold, 1.5, 5.27};
    if (type == "character") return {pdf_font::courier, 3.5, 3};
    if (type == "dialogue") return {pdf_font::courier, 2.5, 3.5};
    if (type == "parenthetical") return {pdf_font::courier, 3, 2.5};
    if (type == "transition") return {pdf_font::courier, 5.5, 2};
    return {pdf_font::courier, 1.5, 5.27};
}

const rgb black{0, 0, 0};
const rgb footer_grey{150, 150, 150};

class page_builder {
public:
    // The builder always has at least one page, so current() is never called on an empty list.
    page_builder() { m_layout.pages.emplace_back(); }

    void add_page() {
        m_layout.pages.emplace_back();
        y = top;
    }

    void text(pdf_font font, double size, double x, double baseline, std::u32string_view line, rgb colour = black,
              bool rtl = false) {
        // Pages are noted by zero-based index together with the line's baseline and the current
        // block.
        if (lines) lines->push_back({static_cast<int>(m_layout.pages.size()) - 1, baseline, block});
        current().ops.emplace_back(text_op{font, size, x, baseline, encode_utf8(line), colour, rtl});
    }

    // A text call that may hold line breaks: its lines 1.15 x the font size apart, left-aligned or centred on x.
    void text_block(pdf_font font, double size, double x, double baseline, std::u32string_view text, bool centred,
                    rgb colour = black) {
        // The factor times the size in points, over 72, gives the advance in inches.
        const double advance = line_spacing_factor * size / 72;
        for (const auto& line : split_lines(text)) {
            // Centring subtracts half the line's width, converted from points to inches.
            double left = centred ? x - text_width(font, size, line) / 72 / 2 : x;
            this->text(font, size, left, baseline, line, colour);
            baseline += advance;
        }
    }

    void image(int handle, double x, double top_y, double size) {
        current().ops.emplace_back(image_op{handle, x, top_y, size, size});
    }

    layout_page& current() { return m_layout.pages.back(); }
    pdf_layout& result() { return m_layout; }

    double y = top;
    // When set, every line drawn is noted there with `block`, the block being set.
    std::vector<classic_script_line>* lines = nullptr;
    int block = -1;

private:
    pdf_layout m_layout;
};

std::u32string clean(std::string_view text) {
    return printable(decode_utf8(text));
}

void title_page(page_builder& page, const export_request& request) {
    // The title sits an inch above the page's middle, the author block at the middle.
    page.text_block(pdf_font::courier_bold, 24, page_middle, page_height / 2 - 1, upper_case(clean(pdf_title(request))),
                    true);
    std::u32string author = clean(request.author.empty() ? "Unknown Author" : request.author);
    page.text_block(pdf_font::courier, 12, page_middle, page_height / 2, U"Written by\n" + author, true);
    if (!request.contact.empty())
        page.text_block(pdf_font::courier, 12, left_margin, page_height - 1 - 0.5, clean(request.contact), false);
    page.add_page();
}

void script(page_builder& page, const script_document& document) {
    for (size_t index = 0; index < document.blocks.size(); ++index) {
        const script_block& block = document.blocks[index];
        // The index is set before any skip so every line drawn for this block is noted with it.
        page.block = static_cast<int>(index);
        if (block.synopsis) continue;
        if (block.page_break) {
            // A page break at the top of an empty page adds nothing; the 1e-9 absorbs rounding in
            // y.
            if (page.y > top + 1e-9) page.add_page();
            continue;
        }
        std::u32string text = clean(block.text);
        if (const auto notes = unprinted_spans(text); !notes.empty()) {
            text = without_spans(text, notes);
            if (text.find_first_not_of(U" \r\n") == std::u32string::npos) continue;  // nothing but notes
        }
        const std::u32string marker = clean(block.marker);
        // A block with neither text nor marker still leaves one blank line.
        if (text.empty() && marker.empty()) {
            page.y += script_line;
            continue;
        }
        element_style style = style_of(block.type);
        // Lyrics turn oblique only in plain Courier, so a bold scene heading stays bold.
        if (block.lyrics && style.font == pdf_font::courier) style.font = pdf_font::courier_oblique;
        const bool centred = block.centered && block.type == "action";
        const bool rtl = text::starts_right_to_left(text);
        if (block.type == "sceneHeading") page.y += script_line;
        // A list item: the marker after the indent, every line of the text after the marker.
        const double indent = block.indent * text_width(style.font, 12, U" ") / 72;
        const double hang = indent + text_width(style.font, 12, marker) / 72;
        auto lines = split_to_width(text, style.font, 12, std::max(style.max_width - hang, 1.0) * 72);
        // A block that does not fit in what is left of the page starts on the next one, so only
        // blocks taller than a page get split.
        if (page.y + script_line * static_cast<double>(lines.size()) > script_bottom) page.add_page();
        for (size_t i = 0; i < lines.size(); ++i) {
            // Only a block taller than a page gets here mid-block: it goes on at the top of the next.
            if (page.y + script_line > script_bottom + 1e-9 && page.y > top) page.add_page();
            if (rtl) {
                // Right to left: every line ends at the column's right edge.
                const std::u32string line = i == 0 ? marker + lines[i] : lines[i];
                const double width = text::line_width(line, style.font, 12, true) / 72;
                page.text(style.font, 12, style.x + std::max(style.max_width - width, 0.0), page.y, line, black, true);
            } else if (centred) {
                const double width = text_width(style.font, 12, lines[i]) / 72;
                // Centred text is centred within the element's column, not on the page.
                page.text(style.font, 12, style.x + std::max(style.max_width - width, 0.0) / 2, page.y, lines[i]);
            } else if (i == 0) {
                page.text(style.font, 12, style.x + indent, page.y, marker + lines[i]);
            } else {
                page.text(style.font, 12, style.x + hang, page.y, lines[i]);
            }
            page.y += script_line;
        }
        // Every printed block is followed by one blank line.
        page.y += script_line;
    }
}

void list(page_builder& page, const char* heading, const std::vector<list_entry>& entries,
          const image_lookup& image_for) {
    // An empty list adds no page and no heading.
    if (entries.empty()) return;
    page.add_page();
    page.text(pdf_font::helvetica_bold, 18, left_margin, page.y, decode_utf8(heading));
    page.y += 0.5;
    for (const auto& entry : entries) {
        if (page.y > list_entry_limit + 1e-9) page.add_page();
        page.text_block(pdf_font::helvetica_bold, 12, left_margin, page.y,
                        clean(entry.name.empty() ? "Unnamed" : entry.name), false);
        page.y += list_line;
        // Only data URLs are looked up; a picture that failed (handle -1) leaves no gap.
        if (entry.photo && entry.photo->starts_with("data:")) {
            int handle = image_for(*entry.photo);
            if (handle >= 0) {
                page.image(handle, left_margin, page.y, photo_size);
                page.y += photo_size + 0.1;
            }
        }
        if (!entry.description.empty()) {
            for (const auto& line :
                 split_to_width(clean(entry.description), pdf_font::helvetica, 12, description_width * 72)) {
                if (page.y > script_bottom + 1e-9) page.add_page();
                page.text(pdf_font::helvetica, 12, left_margin, page.y, line);
                page.y += list_line;
            }
        }
        // Half an inch separates entries.
        page.y += 0.5;
    }
}

void lists(page_builder& page, const export_request& request, const image_lookup& image_for) {
    if (request.options.characters) list(page, "CHARACTERS", request.characters, image_for);
    if (request.options.locations) list(page, "LOCATIONS", request.locations, image_for);
    if (request.options.props) list(page, "PROPS", request.props, image_for);
}

}  // namespace

std::string pdf_title(const export_request& request) {
    return request.title.empty() ? "Untitled" : request.title;
}

pdf_layout lay_out_pdf(const export_request& request, const image_lookup& image_for) {
    page_builder page;
    if (request.options.title_page) title_page(page, request);
    if (request.options.script)
        script(page, request.pages.standard.auto_contd ? with_continued_cues(request.script) : request.script);
    lists(page, request, image_for);

    // The footer goes on every page, the title page included.
    for (auto& p : page.result().pages) add_credit_footer(p, footer_y);
    return std::move(page.result());
}

void add_credit_footer(layout_page& page, double baseline) {
    const std::u32string footer = U"Created with ReelQuill";
    // Centred across the page's own width.
    const double x = page.width / 2 - text_width(pdf_font::courier_oblique, 10, footer) / 72 / 2;
    page.ops.emplace_back(text_op{pdf_font::courier_oblique, 10, x, baseline, encode_utf8(footer), footer_grey});
}

std::vector<classic_script_line> classic_script_lines(const script_document& document) {
    std::vector<classic_script_line> lines;
    page_builder page;
    // The pages built here are thrown away; only the noted lines are returned.
    page.lines = &lines;
    script(page, document);
    return lines;
}

std::vector<layout_page> lay_out_list_pages(const export_request& request, const image_lookup& image_for) {
    page_builder page;
    lists(page, request, image_for);
    // Each list opens a page of its own: the builder's first page is left empty.
    std::vector<layout_page> pages = std::move(page.result().pages);
    pages.erase(pages.begin());
    return pages;
}

}  // namespace rq::core
