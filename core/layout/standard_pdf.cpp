#include "layout/standard_pdf.hpp"

#include <algorithm>
#include <cmath>

#include "layout/column_wrap.hpp"
#include "layout/standard_format.hpp"
#include "layout/standard_pages.hpp"
#include "text/shaping.hpp"

namespace rq::core {
namespace {

using namespace standard;

static_assert(unsigned(text::mark_bold) == text_style::bold && unsigned(text::mark_italic) == text_style::italic &&
              unsigned(text::mark_underline) == text_style::underline);

constexpr double font_size = 12;

void add_text(layout_page& page, double x, int row, std::u32string_view text) {
    page.ops.emplace_back(text_op{pdf_font::courier_prime, font_size, x, baseline(row), encode_utf8(text), {}});
}

// The lines of a title page field, wrapped to `columns`.
std::vector<std::u32string> field_lines(std::string_view text, size_t columns) {
    const std::u32string printed = page_text(text);
    std::vector<std::u32string> lines;
    for (const auto& span : wrap_columns(printed, columns))
        lines.push_back(printed.substr(span.begin, span.end - span.begin));
    return lines;
}

// The title in capitals centred a third of the way down, "Written by" and the author under it, the
// contact block at the foot on the left.
void title_page(layout_page& page, const export_request& request) {
    const double middle = page.width / 2;
    auto centred = [&](int row, std::u32string_view text) {
        add_text(page, middle - text_width(pdf_font::courier_prime, font_size, text) / 72 / 2, row, text);
    };
    int row = static_cast<int>((page.height / 3 - text_top) / line_height + 0.5) - 1;
    for (const auto& line : field_lines(pdf_title(request), 60)) centred(row++, upper_case(line));
    if (!request.author.empty()) {
        row += 3;
        centred(row, U"Written by");
        row += 2;
        for (const auto& line : field_lines(request.author, 60)) centred(row++, line);
    }
    // The contact block and the draft date end on the text area's last line, left and right.
    if (!request.contact.empty()) {
        const auto contact = field_lines(request.contact, 35);
        row = lines_per_page - static_cast<int>(contact.size());
        for (const auto& line : contact) add_text(page, 1.5, row++, line);
    }
    if (!request.draft_date.empty()) {
        const auto draft = field_lines(request.draft_date, 25);
        row = lines_per_page - static_cast<int>(draft.size());
        for (const auto& line : draft)
            add_text(page, right_edge - text_width(pdf_font::courier_prime, font_size, line) / 72, row++, line);
    }
}

pdf_font styled_face(unsigned marks) {
    const bool bold = marks & text_style::bold, italic = marks & text_style::italic;
    if (bold && italic) return pdf_font::courier_prime_bold_italic;
    if (bold) return pdf_font::courier_prime_bold;
    if (italic) return pdf_font::courier_prime_italic;
    return pdf_font::courier_prime;
}

// The notes and boneyard of a block's printed text, for a block's lines one after the other.
class unprinted_cache {
public:
    const std::vector<text_span>& of(const script_document& script, int block) {
        if (block != m_block) {
            const script_block& b = script.blocks[size_t(block)];
            std::u32string text = page_text(b.text);
            if (format_of(b.type).capitals) text = upper_case(text);
            m_spans = unprinted_spans(text);
            m_block = block;
        }
        return m_spans;
    }

    // Whether the block's first strong character is right-to-left (its lines then end at the column's right edge).
    bool right_to_left(const script_document& script, int block) {
        if (block != m_direction_block) {
            m_right_to_left = text::starts_right_to_left(decode_utf8(script.blocks[size_t(block)].text));
            m_direction_block = block;
        }
        return m_right_to_left;
    }

private:
    int m_block = -1;
    std::vector<text_span> m_spans;
    int m_direction_block = -1;
    bool m_right_to_left = false;
};

// The marks on each character of a line that prints `block` from its character `offset`, the
// characters of the notes left out (`unprinted`) skipped; a list marker at the start of the block's
// first line carries none. Lyrics are italic throughout.
std::vector<unsigned> line_marks(const script_block& block, const std::vector<text_span>& unprinted,
                                 const page_line& line, size_t length) {
    std::vector<unsigned> marks(length, block.lyrics ? unsigned(text_style::italic) : 0u);
    if (block.styles.empty()) return marks;
    size_t i = line.offset == 0 ? page_text(block.marker).size() : 0;
    auto gap = std::upper_bound(unprinted.begin(), unprinted.end(), line.offset,
                                [](size_t at, const text_span& span) { return at < span.end; });
    auto style = std::upper_bound(block.styles.begin(), block.styles.end(), line.offset,
                                  [](size_t at, const text_style& s) { return at < s.end; });
    for (size_t at = line.offset; i < length; ++i, ++at) {
        for (; gap != unprinted.end() && gap->begin <= at; ++gap) at = std::max(at, gap->end);
        while (style != block.styles.end() && style->end <= at) ++style;
        if (style == block.styles.end()) break;
        if (style->begin <= at) marks[i] |= style->marks;
    }
    return marks;
}

// One script line, in runs of one face each, with a rule under the underlined runs.
void add_script_line(layout_page& page, const page_line& line, const script_document& script,
                     unprinted_cache& unprinted) {
    const bool from_text = line.block >= 0 && static_cast<size_t>(line.block) < script.blocks.size() &&
                           !line.continued && line.kind != line_kind::more && line.kind != line_kind::scene_number;
    const std::u32string text = decode_utf8(line.text);
    std::vector<unsigned> marks(text.size());
    if (from_text) {
        const script_block& block = script.blocks[size_t(line.block)];
        static const std::vector<text_span> none;
        marks = line_marks(block, block.styles.empty() ? none : unprinted.of(script, line.block), line, text.size());
    }
    const double y = baseline(line.row);
    // A block whose first strong character is right-to-left ends at its column's right edge; text of
    // other scripts is drawn whole, shaped and measured as it prints.
    const bool own_text = line.kind != line_kind::more && line.kind != line_kind::scene_number &&
                          line.kind != line_kind::page_number;
    const bool in_block = line.block >= 0 && static_cast<size_t>(line.block) < script.blocks.size();
    const bool rtl = own_text && (in_block ? unprinted.right_to_left(script, line.block) : text::starts_right_to_left(text));
    if (rtl || text::needs_shaping(text)) {
        // Each run in its own style, measured as so drawn; the underline under the underlined runs only.
        std::vector<unsigned char> styles;
        if (std::any_of(marks.begin(), marks.end(), [](unsigned m) { return m != 0; }))
            styles.assign(marks.begin(), marks.end());
        const text::shaped_line shaped = text::shape_line(text, pdf_font::courier_prime, font_size, rtl, styles);
        const double width = shaped.width / 72;
        double x = line.x;
        if (own_text) {
            const element_format f = format_of(in_block ? script.blocks[size_t(line.block)].type : "action");
            const double right = f.right_aligned ? right_edge : f.x + f.columns * column_width;
            if (rtl || f.right_aligned) {
                x = right - width;
            } else if (in_block && script.blocks[size_t(line.block)].centered && f.kind == line_kind::action) {
                x = f.x + (f.columns * column_width - width) / 2;  // centred by the width it prints at
            }
        }
        page.ops.emplace_back(text_op{pdf_font::courier_prime, font_size, x, y, line.text, {}, rtl, std::move(styles)});
        double at = x;
        for (const auto& run : shaped.runs) {
            const double run_width = run.width / 72;
            if (run.marks & text::mark_underline) {
                auto* last = page.ops.empty() ? nullptr : std::get_if<rule_op>(&page.ops.back());
                if (last && std::abs(last->x + last->width - at) < 1e-9) {
                    last->width += run_width;  // one rule under neighbouring runs
                } else {
                    page.ops.emplace_back(rule_op{at, y + 1.5 / 72, run_width, 0.6});
                }
            }
            at += run_width;
        }
        return;
    }
    for (size_t start = 0; start < text.size();) {
        size_t end = start + 1;
        while (end < text.size() && marks[end] == marks[start]) ++end;
        const double x = line.x + start * column_width;
        const std::u32string_view run(text.data() + start, end - start);
        page.ops.emplace_back(text_op{styled_face(marks[start]), font_size, x, y, encode_utf8(run), {}});
        // Courier Prime's underline sits about an eighth of the type size below the baseline.
        if (marks[start] & text_style::underline)
            page.ops.emplace_back(rule_op{x, y + 1.5 / 72, run.size() * column_width, 0.6});
        start = end;
    }
}

}  // namespace

pdf_layout lay_out_standard_pdf(const export_request& request, const image_lookup& image_for) {
    const paper_size paper = request.pages.standard.paper;
    const layout_page blank{{}, paper_width(paper), paper_height(paper)};
    pdf_layout out;
    if (request.options.title_page) title_page(out.pages.emplace_back(blank), request);
    if (request.options.script) {
        unprinted_cache unprinted;
        for (const auto& page : lay_out_standard(request.script, request.pages.standard).pages) {
            layout_page& drawn = out.pages.emplace_back(blank);
            for (const auto& line : page.lines) add_script_line(drawn, line, request.script, unprinted);
        }
    }
    // The lists' pages keep their own layout (it ends 10.69 in down, inside Letter's 11 in too).
    for (layout_page& page : lay_out_list_pages(request, image_for)) {
        page.width = blank.width;
        page.height = blank.height;
        out.pages.push_back(std::move(page));
    }
    if (out.pages.empty()) out.pages.push_back(blank);  // a PDF has at least one page
    if (request.options.credit_footer)
        for (auto& page : out.pages) add_credit_footer(page, page.height - 0.5);
    return out;
}

}  // namespace rq::core
