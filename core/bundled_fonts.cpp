#include "bundled_fonts.hpp"

#include "incbin.hpp"

// The font files are taken from the system's font package at build time (paths from CMake).
RQ_INCBIN(rq_font_mono, REELQUILL_FONT_MONO)
RQ_INCBIN(rq_font_mono_bold, REELQUILL_FONT_MONO_BOLD)
RQ_INCBIN(rq_font_sans, REELQUILL_FONT_SANS)
RQ_INCBIN(rq_font_sans_bold, REELQUILL_FONT_SANS_BOLD)

namespace rq::core {

std::string_view bundled_font_data(bundled_font font) {
    switch (font) {
        case bundled_font::mono: return {rq_font_mono, static_cast<size_t>(rq_font_mono_end - rq_font_mono)};
        case bundled_font::mono_bold:
            return {rq_font_mono_bold, static_cast<size_t>(rq_font_mono_bold_end - rq_font_mono_bold)};
        case bundled_font::sans: return {rq_font_sans, static_cast<size_t>(rq_font_sans_end - rq_font_sans)};
        case bundled_font::sans_bold:
            return {rq_font_sans_bold, static_cast<size_t>(rq_font_sans_bold_end - rq_font_sans_bold)};
    }
    return {};
}

}  // namespace rq::core
