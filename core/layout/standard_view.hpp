#pragma once
// The Standard pages as the script view draws them: no text (the view holds it), only where each
// printed line of a block begins and on which row of which page it sits, and the lines the view
// adds itself ((MORE), the repeated cue).

#include <string>

#include "layout/standard_pages.hpp"

namespace rq::core {

// {"pages": [{"number": n, "runs": [[block, row, offset, offset, ...], ...], "more": row, "cont": text,
//             "contd": [block, ...]}]}
// A run is one block's lines on the page, one after the other from `row`, each offset the character
// (code point of the printed text) its line begins at. "more" (the row of "(MORE)") and "cont" (the
// cue repeated at the top, on row 0) are there only when the page has them; so is "contd", the cues
// on the page printed with the automatic " (CONT'D)", which the view draws after the cue's own text.
std::string standard_view_json(const standard_pages& pages);

}  // namespace rq::core
