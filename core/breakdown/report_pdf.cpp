// The reports' PDF, apart from the tables so that what only reads and counts needs no PDF library.
#include "breakdown/reports.hpp"

#include <algorithm>

#include "layout/standard_pages.hpp"
#include "pdf_canvas.hpp"
#include "pdf_layout.hpp"
#include "pdf_text.hpp"

namespace rq::core {

namespace {

// The page margin in inches, the unit of every position here. Text widths in points are divided by
// 72 to match.
constexpr double margin = 0.6;
constexpr double cell_size = 8;                     // points
// About 0.144 inches: eight-point text with 30% leading.
constexpr double cell_line = cell_size * 1.3 / 72;  // inches
// Padding that is added to each measured width and taken off again before wrapping.
constexpr double cell_padding = 0.12;               // inches between columns
// The most a column asks for, in inches, when its contents are wide.
constexpr double widest_column = 3;

std::vector<std::u32string> cell_lines(const std::string& text, pdf_font font, double width) {
    // Wraps to the column width less its padding, never below 0.2 inches. An empty cell still gets
    // one empty line, so every row is at least one line high.
    auto lines = split_to_width(printable(decode_utf8(text)), font, cell_size, std::max(width - cell_padding, 0.2) * 72);
    if (lines.empty()) lines.emplace_back();
    return lines;
}

// Each column as wide as its widest line, within limits; when they do not fit, the wide ones give way.
std::vector<double> column_widths(const report_table& table, double available) {
    const size_t n = table.columns.size();
    // Columns start at 0.4 inches, so an empty column still has some width.
    std::vector<double> natural(n, 0.4), least(n, 0.4);
    auto widest_line = [](const std::string& text, pdf_font font) {
        double width = 0;
        for (const auto& line : split_lines(printable(decode_utf8(text))))
            width = std::max(width, text_width(font, cell_size, line) / 72);
        return width + cell_padding;
    };
    // The longest word of a text: a column narrower than that cuts words.
    auto longest_word = [](const std::string& text, pdf_font font) {
        double width = 0;
        std::u32string word;
        // The trailing space makes the loop also measure the last word.
        for (char32_t c : printable(decode_utf8(text)) + U" ") {
            if (c == U' ' || c == U'\n') {
                width = std::max(width, text_width(font, cell_size, word) / 72);
                word.clear();
            } else {
                word += c;
            }
        }
        return width + cell_padding;
    };
    for (size_t c = 0; c < n; ++c) {
        natural[c] = std::max(natural[c], widest_line(table.columns[c], pdf_font::helvetica_bold));
        least[c] = std::max(least[c], longest_word(table.columns[c], pdf_font::helvetica_bold));
        for (const auto& row : table.rows) {
            // A row with fewer cells than columns adds nothing to the missing columns.
            if (c >= row.size()) continue;
            natural[c] = std::max(natural[c], widest_line(row[c], pdf_font::helvetica));
            least[c] = std::max(least[c], longest_word(row[c], pdf_font::helvetica));
        }
        natural[c] = std::min(natural[c], widest_column);
        // Each column's least width is kept at or below both its natural width and 1.5 inches.
        least[c] = std::min({least[c], natural[c], 1.5});
    }
    double total = 0, total_least = 0;
    for (size_t c = 0; c < n; ++c) total += natural[c], total_least += least[c];
    // Trace: natural widths 3 and 1 with least widths 1.5 and 0.4, and 3 inches available. The
    // room above the least widths is 1.1. Split by each column's slack of 1.5 and 0.6, the widths
    // come to about 2.29 and 0.71.
    if (total <= available) return natural;
    std::vector<double> widths(n);
    const double room = std::max(available - total_least, 0.0);
    for (size_t c = 0; c < n; ++c)
        widths[c] = least[c] + (total > total_least ? (natural[c] - least[c]) * room / (total - total_least) : 0);
    // When even the least widths overflow, all columns are scaled down to fit, and long words then
    // wrap mid-word.
    if (total_least > available)
        for (auto& w : widths) w *= available / total_least;
    return widths;
}

}  // namespace

// Lays out every page as a list of drawing operations first, because the footer needs the final
// page count. The operations are then replayed onto the canvas, and the first failure is returned.
result<unit> write_report_pdf(const report_table& table, const export_request& request, byte_sink& sink,
                              std::vector<std::string>* warnings) {
    const bool standard_paper = request.pages.layout == page_layout::standard;
    // A default layout_page gives the page size for any layout other than standard.
    const layout_page a4;
    const double width = standard_paper ? standard::paper_width(request.pages.standard.paper) : a4.width;
    const double height = standard_paper ? standard::paper_height(request.pages.standard.paper) : a4.height;
    // Keeps 0.3 inches above the bottom margin clear for the footer.
    const double bottom = height - margin - 0.3;
    const std::vector<double> widths = column_widths(table, width - 2 * margin);

    std::vector<layout_page> pages;
    double y = 0;
    // Draws onto the last page, so new_page must have run before any text.
    auto text = [&](pdf_font font, double size, double x, double baseline, const std::u32string& line, rgb colour = {}) {
        pages.back().ops.emplace_back(text_op{font, size, x, baseline, encode_utf8(line), colour});
    };
    auto row_of = [&](const std::vector<std::string>& cells, pdf_font font) {
        std::vector<std::vector<std::u32string>> lines;
        for (size_t c = 0; c < widths.size(); ++c)
            lines.push_back(cell_lines(c < cells.size() ? cells[c] : std::string(), font, widths[c]));
        return lines;
    };
    // Each line's baseline is one line height below the previous one. The row then moves `y` down
    // by its tallest cell plus 0.05 inches.
    auto draw_row = [&](const std::vector<std::vector<std::u32string>>& lines, pdf_font font) {
        double x = margin;
        size_t tallest = 1;
        for (size_t c = 0; c < lines.size(); ++c) {
            for (size_t l = 0; l < lines[c].size(); ++l) text(font, cell_size, x, y + cell_line * (l + 1), lines[c][l]);
            tallest = std::max(tallest, lines[c].size());
            x += widths[c];
        }
        y += cell_line * static_cast<double>(tallest) + 0.05;
    };
    // The header is wrapped once and then repeated at the top of every page.
    const auto header = row_of(table.columns, pdf_font::helvetica_bold);
    auto new_page = [&] {
        pages.push_back({{}, width, height});
        y = margin + 0.2;
        text(pdf_font::helvetica_bold, 14, margin, y, printable(decode_utf8(table.title)));
        y += 0.25;
        draw_row(header, pdf_font::helvetica_bold);
        pages.back().ops.emplace_back(rule_op{margin, y - 0.03, width - 2 * margin, 0.5});
        y += 0.04;
    };
    new_page();
    for (const auto& row : table.rows) {
        const auto lines = row_of(row, pdf_font::helvetica);
        size_t tallest = 1;
        for (const auto& cell : lines) tallest = std::max(tallest, cell.size());
        // Breaks only when the row would cross the bottom and the page holds more than its header.
        // A fresh page with a one-line header ends near y = 1.284, below the 1.3 threshold, so a
        // row taller than a whole page is drawn there rather than starting another empty page.
        if (y + cell_line * static_cast<double>(tallest) > bottom && y > margin + 0.7) new_page();
        draw_row(lines, pdf_font::helvetica);
    }
    const rgb grey{120, 120, 120};
    // Footers are centred by subtracting half the measured text width from the page centre.
    for (size_t p = 0; p < pages.size(); ++p) {
        const std::u32string footer = decode_utf8("Page " + std::to_string(p + 1) + " of " + std::to_string(pages.size()));
        pages[p].ops.emplace_back(text_op{pdf_font::helvetica, 8,
                                          width / 2 - text_width(pdf_font::helvetica, 8, footer) / 72 / 2,
                                          height - margin, encode_utf8(footer), grey});
    }

    auto canvas = make_podofo_canvas({table.title, "ReelQuill"});
    for (const auto& page : pages) {
        if (auto added = canvas->add_page(page.width, page.height); !added) return fail(added.error());
        for (const auto& op : page.ops)
            if (auto drawn = std::visit([&](const auto& o) { return canvas->draw(o); }, op); !drawn)
                return fail(drawn.error());
    }
    // Warnings are copied before finish is called.
    if (warnings) *warnings = canvas->warnings();
    return canvas->finish(sink);
}

}  // namespace rq::core
