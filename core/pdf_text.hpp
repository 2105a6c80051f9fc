#pragma once
// Text measuring for the PDF layout: the standard fonts' widths, the bundled fallback font for
// characters WinAnsi lacks, splitting to a width, and the little Unicode handling the export needs.

#include <string>
#include <string_view>
#include <vector>

#include "bundled_fonts.hpp"

namespace rq::core {

// Courier Prime is embedded (the Standard layout's face); the others are the PDF's standard fonts.
enum class pdf_font {
    courier,
    courier_bold,
    courier_oblique,
    helvetica,
    helvetica_bold,
    courier_prime,
    courier_prime_bold,
    courier_prime_italic,
    courier_prime_bold_italic,
};

// `font`'s family in the style asked: Courier Prime has all four, Courier no bold oblique (bold wins),
// Helvetica no oblique.
pdf_font with_style(pdf_font font, bool bold, bool italic);

// Courier Prime in one of its styles, or nothing for the standard fonts.
bool is_courier_prime(pdf_font font);

// The bundled font that draws what `font` cannot: a monospace face for Courier, a sans face for Helvetica.
bundled_font fallback_font(pdf_font font);
bool is_courier(pdf_font font);

// Invalid UTF-8 becomes U+FFFD.
std::u32string decode_utf8(std::string_view text);
std::string encode_utf8(std::u32string_view text);

// The WinAnsi code of a character, or 0 when the standard fonts cannot show it.
unsigned char winansi_code(char32_t c);

// Advance width in thousandths of an em. Courier and its fallback are 600 for every character (the
// writer scales the fallback face to match); Helvetica uses its AFM widths, the fallback face its own.
double advance(pdf_font font, char32_t c);
// text_width measures text of other scripts (text::needs_shaping) as shaped and drawn (core/text/).
double text_width(pdf_font font, double size_pt, std::u32string_view text);

// Splits at line breaks (LF, CR LF, CR), then between words so that no line is wider than
// `max_width_pt`; a word wider than that is cut between characters, its first piece filling the
// rest of the current line. Spaces that fall at the end of a full line are dropped. Text of other
// scripts breaks where the Unicode rules allow (text::wrap_to_width), measured as drawn.
std::vector<std::u32string> split_to_width(std::u32string_view text, pdf_font font, double size_pt,
                                           double max_width_pt);

// Splits at line breaks only.
std::vector<std::u32string> split_lines(std::u32string_view text);

// Tabs become spaces; other control characters (except line breaks) are dropped.
std::u32string printable(std::u32string_view text);

// Capitals for Latin, Greek and Cyrillic letters (ß becomes SS); other characters unchanged.
std::u32string upper_case(std::u32string_view text);

}  // namespace rq::core
