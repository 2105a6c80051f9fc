#pragma once
// The Standard screenplay page as a pure function: the script's blocks set in Courier 12 pt (10
// characters and 6 lines to the inch), broken into pages by the keep-together rules, with (MORE),
// (CONT'D) and page numbers. The PDF, the text export and the page counts all read their pages here.

#include <string>
#include <vector>

#include "layout/page_options.hpp"
#include "script_document.hpp"

namespace rq::core {

namespace standard {
inline constexpr int lines_per_page = 54;  // 1.0 to 10.0 in at 6 lines an inch, on either paper
inline constexpr double text_top = 1.0;    // inches from the page's top to the text area
inline constexpr double line_height = 1.0 / 6;
inline constexpr double column_width = 1.0 / 10;
inline constexpr double right_edge = 7.5;  // transitions, page and scene numbers end here
inline constexpr int page_number_row = -4;  // baseline 0.5 in from the top

// The baseline of a row, in inches from the page's top: row 0 is the text area's first line.
constexpr double baseline(int row) { return text_top + (row + 1) * line_height; }
double paper_width(paper_size paper);
double paper_height(paper_size paper);
}  // namespace standard

enum class line_kind {
    scene_heading,
    action,  // also every block that is no screenplay element (paragraphs, list items, ...)
    character,
    parenthetical,
    dialogue,
    transition,
    shot,
    more,          // "(MORE)" under dialogue that goes on overleaf
    scene_number,  // beside a heading's first line, left and right
    page_number,
};

struct page_line {
    int row;           // lines from the top of the text area (0 to 53); the page number sits above it
    double x;          // inches from the page's left edge to the line's first character
    std::string text;  // as printed, UTF-8: capitals applied, "(MORE)", "JOHN (CONT'D)"
    line_kind kind;
    int block = -1;       // the document block it prints (a (MORE) line: the cue's); -1 for page numbers
    size_t offset = 0;    // where the line begins in the block's printed text, counting the notes left out
    bool continued = false;  // a cue repeated at the top of a page, with " (CONT'D)"
    bool added_contd = false;  // the last line of a cue whose " (CONT'D)" the layout added (not in the block's text)

    bool operator==(const page_line&) const = default;
};

struct standard_page {
    int number;  // from 1; the first page prints none
    std::vector<page_line> lines;  // in reading order: by row, then left to right
};

struct standard_pages {
    paper_size paper;
    std::vector<standard_page> pages;  // at least one, empty for a script without blocks
};

standard_pages lay_out_standard(const script_document& document, const standard_options& options);

}  // namespace rq::core
