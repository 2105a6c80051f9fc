/*
 * Measures and prepares text for the PDF layout. Text is decoded from UTF-8 to UTF-32, and widths
 * come from one of three sources: Courier's fixed 600, Helvetica's AFM tables reached through the
 * WinAnsi code, or a FreeType face opened once for characters outside WinAnsi. split_lines breaks
 * only at CR and LF, and split_to_width builds on it to wrap words to a width. Text that needs
 * shaping goes to the text module for both its width and its breaks. fallback_metrics is a
 * process-wide singleton whose FreeType lookups are serialised by its mutex, so measuring can run
 * on several threads.
 */
#include "pdf_text.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <mutex>
#include <stdexcept>

#include "standard_font_widths.hpp"
#include "text/line_breaks.hpp"
#include "text/shaping.hpp"

namespace rq::core {
namespace {

// Widths of the sans fallback faces, read from the bundled files once.
class fallback_metrics {
public:
    // A function-local static, so it is built on the first call, C++ makes that initialisation
    // thread-safe, and every later call shares the same two faces.
    static fallback_metrics& instance() {
        static fallback_metrics metrics;
        return metrics;
    }

    // Returns thousandths of an em: FT_LOAD_NO_SCALE gives font units, and these are scaled by
    // 1000 / units_per_EM. For example, 1229 units in a 2048-unit em gives about 600. The result
    // is 600 when the face failed to open or the lookup fails.
    double advance(bundled_font font, char32_t c) {
        FT_Face face = font == bundled_font::sans_bold ? m_sans_bold : m_sans;
        if (!face) return 600;
        // A FreeType face must not be used from several threads at once, so the index and advance
        // lookups below run under the lock.
        std::lock_guard lock(m_mutex);
        FT_Fixed units = 0;
        // A character the face lacks gets glyph index 0, so it measures as the face's
        // missing-glyph box rather than failing.
        if (FT_Get_Advance(face, FT_Get_Char_Index(face, c), FT_LOAD_NO_SCALE, &units) != 0) return 600;
        return static_cast<double>(units) * 1000.0 / face->units_per_EM;
    }

private:
    // If FreeType cannot start, both faces stay null and every advance measured here is 600.
    fallback_metrics() {
        if (FT_Init_FreeType(&m_library) != 0) return;
        m_sans = open(bundled_font::sans);
        m_sans_bold = open(bundled_font::sans_bold);
    }

    // Returns null when the bundled data is not a font FreeType accepts; advance then uses 600 for
    // that style.
    FT_Face open(bundled_font font) {
        auto data = bundled_font_data(font);
        FT_Face face = nullptr;
        if (FT_New_Memory_Face(m_library, reinterpret_cast<const FT_Byte*>(data.data()),
                               static_cast<FT_Long>(data.size()), 0, &face) != 0)
            return nullptr;
        return face;
    }

    std::mutex m_mutex;
    FT_Library m_library = nullptr;
    FT_Face m_sans = nullptr;
    FT_Face m_sans_bold = nullptr;
};

// Only LF and CR end a line; other Unicode separators stay inside the text.
bool is_break(char32_t c) {
    return c == U'\n' || c == U'\r';
}

}  // namespace

// Courier Prime regular and italic and Courier regular and oblique all fall to the default branch,
// the plain monospace face. Only the bold Courier styles use mono_bold.
bundled_font fallback_font(pdf_font font) {
    switch (font) {
        case pdf_font::courier_bold:
        case pdf_font::courier_prime_bold:
        case pdf_font::courier_prime_bold_italic:
            return bundled_font::mono_bold;
        case pdf_font::helvetica:
            return bundled_font::sans;
        case pdf_font::helvetica_bold:
            return bundled_font::sans_bold;
        default:
            return bundled_font::mono;
    }
}

// The family is decided first, so any font that is not Courier or Courier Prime comes back as a
// Helvetica face whatever `italic` says.
pdf_font with_style(pdf_font font, bool bold, bool italic) {
    if (is_courier_prime(font)) {
        if (bold && italic) return pdf_font::courier_prime_bold_italic;
        return bold ? pdf_font::courier_prime_bold : italic ? pdf_font::courier_prime_italic : pdf_font::courier_prime;
    }
    if (is_courier(font)) return bold ? pdf_font::courier_bold : italic ? pdf_font::courier_oblique : pdf_font::courier;
    return bold ? pdf_font::helvetica_bold : pdf_font::helvetica;
}

bool is_courier_prime(pdf_font font) {
    return font == pdf_font::courier_prime || font == pdf_font::courier_prime_bold ||
           font == pdf_font::courier_prime_italic || font == pdf_font::courier_prime_bold_italic;
}

bool is_courier(pdf_font font) {
    return font == pdf_font::courier || font == pdf_font::courier_bold || font == pdf_font::courier_oblique ||
           is_courier_prime(font);
}

std::u32string decode_utf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        auto b = static_cast<unsigned char>(text[i]);
        // ASCII bytes pass through as themselves.
        if (b < 0x80) {
            out += b;
            ++i;
            continue;
        }
        // The lead byte fixes the length: C2–DF gives two, E0–EF three and F0–F4 four. Stray
        // continuation bytes (80–BF) and the overlong leads C0 and C1 get 0. F5–FF would match the
        // three-byte test, which is why the next line zeroes them.
        int length = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b <= 0xDF ? 2 : 0;
        if (b >= 0xF5) length = 0;
        // These are the payload bits of the lead byte. For a length of 0 the value is never used.
        char32_t c = length == 2 ? b & 0x1F : length == 3 ? b & 0x0F : b & 0x07;
        // A sequence cut off by the end of the input fails here before any byte past the end is
        // read.
        bool ok = length > 0 && i + length <= text.size();
        // The loop stops at the first byte that is not 10xxxxxx. For example, C3 A9 gives (0x03 <<
        // 6) | 0x29 = U+00E9.
        for (int k = 1; ok && k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) ok = false;
            c = (c << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not characters.
        if (ok && ((length == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) ||
                   (length == 4 && (c < 0x10000 || c > 0x10FFFF))))
            ok = false;
        if (ok) {
            out += c;
            i += static_cast<size_t>(length);
        } else {
            // Only one byte is consumed on failure, so the next byte is examined again as a
            // possible lead. For example, E2 41 yields U+FFFD followed by 'A'.
            out += U'\uFFFD';
            ++i;
        }
    }
    return out;
}

// Surrogates and values past U+10FFFF become U+FFFD, so the output is always well-formed UTF-8.
// The reserve is only a lower bound.
std::string encode_utf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // For example, U+00E9 becomes C3 A9, and U+20AC becomes E2 82 AC in the branch below.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Printable ASCII and U+00A0–U+00FF have the same code in WinAnsi. Only the 0x80–0x9F slots need
// the table, which is indexed from code 32. The `c != 0` test keeps U+0000 from matching a zero
// entry. Controls and DEL return 0.
unsigned char winansi_code(char32_t c) {
    if ((c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF)) return static_cast<unsigned char>(c);
    for (int code = 0x80; code < 0xA0; ++code)
        if (winansi_code_points[code - 32] == c && c != 0) return static_cast<unsigned char>(code);
    return 0;
}

// Courier returns 600 before any lookup, even for characters the fallback face draws. For other
// fonts, a WinAnsi character takes its width from the Helvetica or Helvetica-Bold table, and
// anything else is asked of the sans fallback face.
double advance(pdf_font font, char32_t c) {
    if (is_courier(font)) return 600;
    unsigned char code = winansi_code(c);
    if (code != 0)
        return font == pdf_font::helvetica_bold ? helvetica_bold_widths[code - 32] : helvetica_widths[code - 32];
    return fallback_metrics::instance().advance(fallback_font(font), c);
}

double text_width(pdf_font font, double size_pt, std::u32string_view text) {
    // Shaping is checked first because a shaped line's width is not a sum of per-character
    // advances, even in Courier.
    if (text::needs_shaping(text)) return text::shaped_width(text, font, size_pt);
    // For example, 10 characters at 12 pt are 10 × 600 × 12 / 1000 = 72 pt, one inch.
    if (is_courier(font)) return static_cast<double>(text.size()) * 600.0 * size_pt / 1000.0;
    double units = 0;
    for (char32_t c : text) units += advance(font, c);
    return units * size_pt / 1000.0;
}

std::vector<std::u32string> split_lines(std::u32string_view text) {
    std::vector<std::u32string> lines;
    size_t start = 0;
    // The loop runs to i == size to emit the last line. So "" gives one empty line and "a\n" gives
    // "a" and "".
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !is_break(text[i])) continue;
        lines.emplace_back(text.substr(start, i - start));
        // A CR directly followed by LF is one break: the LF is skipped so it does not make an
        // extra empty line.
        if (i + 1 < text.size() && text[i] == U'\r' && text[i + 1] == U'\n') ++i;
        start = i + 1;
    }
    return lines;
}

std::vector<std::u32string> split_to_width(std::u32string_view text, pdf_font font, double size_pt,
                                           double max_width_pt) {
    if (text::needs_shaping(text)) {
        // Other scripts break where their rules allow and measure as drawn.
        std::vector<std::u32string> lines;
        // Each hard line is wrapped on its own. Every span is measured with text_width, so the
        // shaped width decides the breaks.
        for (const std::u32string& piece : split_lines(text))
            for (const text_span& span : text::wrap_to_width(
                     piece, max_width_pt, [&](std::u32string_view part) { return text_width(font, size_pt, part); }))
                lines.push_back(piece.substr(span.begin, span.end - span.begin));
        return lines;
    }
    // The 1e-9 slack lets a line exactly as wide as the limit pass despite floating-point rounding
    // in the summed widths.
    const double limit = max_width_pt + 1e-9;
    const double space = advance(font, U' ') * size_pt / 1000.0;
    auto width_of = [&](char32_t c) { return advance(font, c) * size_pt / 1000.0; };

    std::vector<std::u32string> lines;
    for (const std::u32string& piece : split_lines(text)) {
        std::u32string line;
        double line_width = 0;
        bool started = false;  // the line holds at least one word (possibly empty: a leading space)

        // How many characters from the front of `word` fit in `room`.
        auto fitting = [&](std::u32string_view word, double room, double& used) {
            size_t n = 0;
            used = 0;
            while (n < word.size() && used + width_of(word[n]) <= room + 1e-9) used += width_of(word[n++]);
            return n;
        };

        size_t start = 0;
        // Words are split on single U+0020 characters, so two spaces make an empty word between
        // them. Using `<=` processes the word after the last space, or an empty piece, once; start
        // then passes the end.
        while (start <= piece.size()) {
            size_t end = piece.find(U' ', start);
            if (end == std::u32string::npos) end = piece.size();
            std::u32string_view word(piece.data() + start, end - start);
            start = end + 1;

            double word_width = 0;
            for (char32_t c : word) word_width += width_of(c);
            // The first word on a line is taken if it fits, even when it is empty (a leading
            // space). If it is too wide, it goes to the cutting code below.
            if (!started) {
                if (word_width <= limit) {
                    line.assign(word);
                    line_width = word_width;
                    started = true;
                    continue;
                }
            } else if (line_width + space + word_width <= limit) {
                line += U' ';
                line += word;
                line_width += space + word_width;
                continue;
            } else if (word.empty()) {
                continue;
            } else if (word_width <= limit) {
                lines.push_back(std::move(line));
                line.assign(word);
                line_width = word_width;
                continue;
            }

            // A word wider than a whole line: its first piece fills the current line.
            std::u32string_view rest = word;
            if (started) {
                double used = 0;
                // The room is what is left after a separating space. If not even the space fits,
                // nothing of the word goes on this line.
                size_t n = line_width + space <= limit ? fitting(rest, limit - line_width - space, used) : 0;
                if (n > 0) {
                    line += U' ';
                    line += rest.substr(0, n);
                    rest.remove_prefix(n);
                }
                // The current line is emitted even when no part of the word was added to it.
                lines.push_back(std::move(line));
            }
            // The loop cuts off full-width pieces until the remainder fits; that remainder stays
            // open as the current line for the words that follow. For example, Courier 12 pt (7.2
            // pt per character) with a 36 pt limit splits a 12-character word on an empty line
            // into 5 and 5 characters, and the last 2 start the open line.
            for (;;) {
                double used = 0;
                size_t n = fitting(rest, limit, used);
                if (n == rest.size()) {
                    line.assign(rest);
                    line_width = used;
                    break;
                }
                n = std::max<size_t>(n, 1);  // a character wider than the line still takes one
                lines.emplace_back(rest.substr(0, n));
                rest.remove_prefix(n);
            }
            started = true;
        }
        // Each piece pushes its final line, so an empty piece still gives one empty line and blank
        // lines survive.
        lines.push_back(std::move(line));
    }
    return lines;
}

std::u32string printable(std::u32string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        if (c == U'\t') {
            out += U' ';
        } else if (is_break(c) || !(c < 0x20 || (c >= 0x7F && c < 0xA0))) {
            out += c;
        }
    }
    return out;
}

std::u32string upper_case(std::u32string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        // For a–z and Latin-1 à–þ, the capital is 0x20 below; ÷ (U+00F7) is excluded because
        // U+00D7 is ×, not a capital.
        if ((c >= U'a' && c <= U'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) {
            c -= 0x20;
        } else if (c == 0xDF) {
            // ß has no single capital here, so the output can be longer than the input.
            out += U"SS";
            continue;
        } else if (c == 0xFF) {
            c = 0x178;
        } else if (c == 0xB5) {
            c = 0x39C;
        } else if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) {
            c &= ~char32_t{1};
        } else if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) {
            if (c % 2 == 0) --c;
        } else if (c == 0x131) {
            c = U'I';
        } else if (c == 0x17F) {
            c = U'S';
        } else if (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) {
            c -= 0x20;
        } else if (c == 0x3C2) {
            c = 0x3A3;
        } else if (c == 0x3AC) {
            c = 0x386;
        } else if (c >= 0x3AD && c <= 0x3AF) {
            c -= 0x25;
        } else if (c == 0x3CC) {
            c = 0x38C;
        } else if (c == 0x3CD || c == 0x3CE) {
            c -= 0x3F;
        } else if (c >= 0x430 && c <= 0x44F) {
            c -= 0x20;
        } else if (c >= 0x450 && c <= 0x45F) {
            c -= 0x50;
        } else if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F)) {
            c &= ~char32_t{1};
        }
        out += c;
    }
    return out;
}

}  // namespace rq::core
