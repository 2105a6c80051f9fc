#pragma once
// The Unicode fonts compiled into the program, for text the standard PDF fonts cannot show.

#include <string_view>

namespace rq::core {

enum class bundled_font { mono, mono_bold, sans, sans_bold };

// The TrueType file's bytes.
std::string_view bundled_font_data(bundled_font font);

}  // namespace rq::core
