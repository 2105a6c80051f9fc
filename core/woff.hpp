#pragma once
// WOFF 1.0 unwrapped into the TrueType/OpenType file it packs, for the fonts the interface ships as
// WOFF and the PDF export embeds.

#include <string>
#include <string_view>

#include "result.hpp"

namespace rq::core {

// Fails on anything that is not a whole, consistent WOFF 1.0 file.
result<std::string> sfnt_from_woff(std::string_view woff);

}  // namespace rq::core
