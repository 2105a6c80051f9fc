#pragma once
// Lines broken where each script allows (ICU's line-breaking rules: between words, between CJK
// characters, never before closing punctuation, between the words of Thai, Lao, Khmer and Myanmar by
// its dictionaries) and as wide as their drawn text, not as their count of characters.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "layout/column_wrap.hpp"

namespace rq::core::text {

// Breaks at "\n", then at the break opportunities so that no line is wider than `width_pt` as
// `width_of` measures it; a stretch with no opportunity that is wider than a line is cut between
// clusters (a base and its marks stay together). Spaces at a break are left out, as are the spaces
// that would start a line after one; an empty line between two "\n" is one empty line.
std::vector<text_span> wrap_to_width(std::u32string_view text, double width_pt,
                                     const std::function<double(std::u32string_view)>& width_of,
                                     size_t max_lines = SIZE_MAX);

}  // namespace rq::core::text
