#pragma once
// Courier Prime, the Standard layout's face: the interface's own WOFF files (its Latin and Latin
// Extended parts), compiled in so that the PDF embeds the face the screen shows.

#include <string_view>

namespace rq::core {

enum class courier_prime_part { latin, latin_ext };

// The part's WOFF 1.0 bytes (`sfnt_from_woff` unwraps them).
std::string_view courier_prime_woff(courier_prime_part part);

}  // namespace rq::core
