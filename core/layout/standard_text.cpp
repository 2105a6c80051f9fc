#include "layout/standard_text.hpp"

#include <cmath>

#include "pdf_text.hpp"

namespace rq::core {
namespace {

// The page's top margin in text rows: the page number's row is -4, so it prints on the third line.
constexpr int top_rows = 6;

// A line reaching left of the page's edge (the right-hand copy of a scene number longer than the line) starts
// at its left edge: the column count is unsigned.
size_t column_of(double x) { return x <= 0 ? 0 : static_cast<size_t>(std::lround(x / standard::column_width)); }

}  // namespace

std::string standard_plain_text(const standard_pages& pages) {
    std::string out;
    for (size_t p = 0; p < pages.pages.size(); ++p) {
        if (p > 0) out += '\f';
        std::vector<std::u32string> rows;
        for (const page_line& line : pages.pages[p].lines) {
            const size_t row = static_cast<size_t>(line.row + top_rows);
            if (rows.size() <= row) rows.resize(row + 1);
            std::u32string& text = rows[row];
            // Lines of one row come left to right; one that would overlap the last starts after a space.
            const size_t column = column_of(line.x);
            text.append(column > text.size() ? column - text.size() : text.empty() ? 0 : 1, U' ');
            text += decode_utf8(line.text);
        }
        for (const auto& row : rows) out += encode_utf8(row) + "\n";
    }
    return out;
}

}  // namespace rq::core
