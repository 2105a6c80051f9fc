/*
 * Embeds eight Courier Prime WOFF files in the binary, one for each pair of Latin or Latin
 * Extended part and regular, bold, italic or bold italic style. courier_prime_woff hands back the
 * bytes of the pair asked for as a view of the embedded data, without copying it. The input paths
 * come from CMake definitions.
 */
#include "layout/courier_prime.hpp"

#include "incbin.hpp"

// From the interface's @fontsource/courier-prime package (paths from CMake).
RQ_INCBIN(rq_courier_prime_latin, REELQUILL_COURIER_PRIME_LATIN)
RQ_INCBIN(rq_courier_prime_latin_ext, REELQUILL_COURIER_PRIME_LATIN_EXT)
RQ_INCBIN(rq_courier_prime_latin_bold, REELQUILL_COURIER_PRIME_LATIN_BOLD)
RQ_INCBIN(rq_courier_prime_latin_ext_bold, REELQUILL_COURIER_PRIME_LATIN_EXT_BOLD)
RQ_INCBIN(rq_courier_prime_latin_italic, REELQUILL_COURIER_PRIME_LATIN_ITALIC)
RQ_INCBIN(rq_courier_prime_latin_ext_italic, REELQUILL_COURIER_PRIME_LATIN_EXT_ITALIC)
RQ_INCBIN(rq_courier_prime_latin_bold_italic, REELQUILL_COURIER_PRIME_LATIN_BOLD_ITALIC)
RQ_INCBIN(rq_courier_prime_latin_ext_bold_italic, REELQUILL_COURIER_PRIME_LATIN_EXT_BOLD_ITALIC)

namespace rq::core {
namespace {

// The size is the distance from each embedded file's start symbol to its end symbol, so the two
// symbols must belong to the same file.
std::string_view bytes(const char* begin, const char* end) { return {begin, static_cast<size_t>(end - begin)}; }

}  // namespace

std::string_view courier_prime_woff(courier_prime_part part, courier_prime_style style) {
    // Every part other than latin_ext is served from the Latin file.
    const bool ext = part == courier_prime_part::latin_ext;
    switch (style) {
        case courier_prime_style::bold:
            return ext ? bytes(rq_courier_prime_latin_ext_bold, rq_courier_prime_latin_ext_bold_end)
                       : bytes(rq_courier_prime_latin_bold, rq_courier_prime_latin_bold_end);
        case courier_prime_style::italic:
            return ext ? bytes(rq_courier_prime_latin_ext_italic, rq_courier_prime_latin_ext_italic_end)
                       : bytes(rq_courier_prime_latin_italic, rq_courier_prime_latin_italic_end);
        case courier_prime_style::bold_italic:
            return ext ? bytes(rq_courier_prime_latin_ext_bold_italic, rq_courier_prime_latin_ext_bold_italic_end)
                       : bytes(rq_courier_prime_latin_bold_italic, rq_courier_prime_latin_bold_italic_end);
        // Regular, and any style value not listed above, gets the upright medium-weight file.
        default:
            return ext ? bytes(rq_courier_prime_latin_ext, rq_courier_prime_latin_ext_end)
                       : bytes(rq_courier_prime_latin, rq_courier_prime_latin_end);
    }
}

}  // namespace rq::core
