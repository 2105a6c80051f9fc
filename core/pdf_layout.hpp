#pragma once
// The PDF export's layout as a pure function: where every text and picture goes, in inches from the
// page's top-left corner, with no PDF library involved.

#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "export_request.hpp"
#include "pdf_text.hpp"

namespace rq::core::layout {

inline constexpr double page_width = 595.276 / 72;  // A4, 8.27 in
inline constexpr double page_height = 11.69;        // H: every vertical limit derives from it
inline constexpr double page_middle = page_width / 2;
inline constexpr double top = 1;
inline constexpr double left_margin = 1;
inline constexpr double script_bottom = page_height - 1;     // 10.69: script lines end above it
inline constexpr double list_entry_limit = page_height - 2;  // 9.69: an entry starting below moves on
inline constexpr double script_line = 0.16;
inline constexpr double list_line = 0.2;
inline constexpr double line_spacing_factor = 1.15;  // between the lines of one multi-line text
inline constexpr double photo_size = 1.5;
inline constexpr double description_width = 6;
inline constexpr double footer_y = page_height - 0.5;

}  // namespace rq::core::layout

namespace rq::core {

struct rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const rgb&) const = default;
};

// One line of text: x is its left end (centred text is already resolved), y its baseline.
struct text_op {
    pdf_font font;
    double size;  // points
    double x;
    double y;
    std::string text;  // UTF-8, one line
    rgb colour;
    bool rtl = false;  // the line's paragraph runs right to left (else its own first strong character decides)
    // Text of other scripts (text::needs_shaping) styled in parts: each character's text::style_mark
    // bits, `font` then being the family's regular face. Empty: the whole line in `font`.
    std::vector<unsigned char> marks;
};

// A picture stretched into the box whose top-left corner is (x, y).
struct image_op {
    int image;  // the handle `image_for` gave
    double x;
    double y;
    double width;
    double height;
};

// A horizontal rule under text (an underline): from x to x + width at y, `thickness` points, black.
struct rule_op {
    double x;
    double y;
    double width;
    double thickness;
};

using draw_op = std::variant<text_op, image_op, rule_op>;

struct layout_page {
    std::vector<draw_op> ops;
    double width = layout::page_width;  // inches: the A4 sheet (the layout's H, 11.69, is a little less)
    double height = 841.89 / 72;
};

struct pdf_layout {
    std::vector<layout_page> pages;
};

// The handle of a drawable picture for a photo data URL, or -1 when it cannot be drawn (the entry
// then goes on without it).
using image_lookup = std::function<int(std::string_view data_url)>;

pdf_layout lay_out_pdf(const export_request& request, const image_lookup& image_for);

// Only the pages of the lists the request asks for, as the layout above sets them, without the footer.
std::vector<layout_page> lay_out_list_pages(const export_request& request, const image_lookup& image_for);

// A printed line of the script in the Classic layout: its page (from 0, the script's first page), baseline and block.
struct classic_script_line {
    int page;
    double baseline;
    int block;
};

// The script alone as lay_out_pdf sets it (no title page, no lists): where each of its lines goes.
std::vector<classic_script_line> classic_script_lines(const script_document& document);

// "Created with ReelQuill", centred on `page` with its baseline `baseline` inches from the top.
void add_credit_footer(layout_page& page, double baseline);

// The title as the PDF prints and names it: the project title, or "Untitled".
std::string pdf_title(const export_request& request);

}  // namespace rq::core
