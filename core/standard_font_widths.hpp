#pragma once
// Tables of the standard PDF fonts that the layout measures with (see standard_font_widths.cpp).

namespace rq::core {

extern const char32_t winansi_code_points[224];
extern const short helvetica_widths[224];
extern const short helvetica_bold_widths[224];

}  // namespace rq::core
