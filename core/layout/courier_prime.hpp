#pragma once
// Courier Prime, the Standard layout's face: the interface's own WOFF files (its Latin and Latin
// Extended parts, in its four styles), compiled in so that the PDF embeds the face the screen shows.

#include <string_view>

namespace rq::core {

enum class courier_prime_part { latin, latin_ext };
enum class courier_prime_style { regular, bold, italic, bold_italic };

// The part's WOFF 1.0 bytes (`sfnt_from_woff` unwraps them).
std::string_view courier_prime_woff(courier_prime_part part,
                                    courier_prime_style style = courier_prime_style::regular);

}  // namespace rq::core
