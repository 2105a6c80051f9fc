#pragma once
// A line of any writing system made ready to draw: cut into runs by bidi level, script and the font
// that has the characters (FriBiDi, fontconfig), each run shaped by HarfBuzz, the runs in visual order.
// Text of Latin, Greek and Cyrillic letters without combining marks is left to the page's own fonts
// and their fixed widths, so English lines measure and print as they always did.

#include <hb.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pdf_text.hpp"
#include "text/font_catalogue.hpp"

namespace rq::core::text {

struct shaped_glyph {
    unsigned id;      // glyph index in the face
    double x, y;      // points from the run's start (y up)
    double advance;   // points
    size_t cluster;   // the first character of its cluster, in the line
    size_t cluster_end;
};

// A character's style in a line: the bits of text_style's marks.
enum style_mark : unsigned char { mark_bold = 1, mark_italic = 2, mark_underline = 4 };

struct shaped_run {
    const font_face* face = nullptr;  // null: a run the page font draws as plain text
    pdf_font font{};                  // the page font in the run's style (draws a plain run)
    unsigned char marks = 0;          // style_mark bits, one set for the whole run
    bool synthetic_bold = false;      // bold asked of a face that has no bold: stroked as well as filled
    bool synthetic_italic = false;    // italic asked of a face that has no italic: slanted
    std::u32string text;              // the run's characters in logical order
    size_t start = 0;                 // where they are in the line
    std::vector<shaped_glyph> glyphs; // visual order, left to right
    double width = 0;                 // points
    double horizontal_scale = 1;      // a monospaced Latin fallback squeezed to the page font's pitch
    bool rtl = false;
};

struct shaped_line {
    std::vector<shaped_run> runs;  // left to right
    double width = 0;
    std::vector<hb_script_t> missing;  // scripts of characters no installed font has
};

// Whether `text` holds anything the page's own fonts cannot set by themselves (another script, a
// combining mark, a right-to-left character, CJK, emoji).
bool needs_shaping(std::u32string_view text);

// Whether the first strong character of `text` is right-to-left (Hebrew, Arabic, ...).
bool starts_right_to_left(std::u32string_view text);

// `rtl`: the paragraph's direction (its block's first strong character), for lines of it that start
// otherwise. `marks`: each character's style_mark bits (none when empty); runs split where they change,
// and each takes the face of its weight where the family has one.
shaped_line shape_line(std::u32string_view line, pdf_font font, double size_pt, bool rtl,
                       std::span<const unsigned char> marks = {});

// The line's width in points as drawn, its own first strong character setting its direction.
double shaped_width(std::u32string_view line, pdf_font font, double size_pt);
// The same for a line of a paragraph in direction `rtl` (spaces between runs take the paragraph's font).
double line_width(std::u32string_view line, pdf_font font, double size_pt, bool rtl);

}  // namespace rq::core::text
