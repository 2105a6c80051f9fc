#pragma once
// The PDF of the Standard layout as draw operations: the title page in the convention's places and
// the pages of the layout engine, every line in Courier 12 pt where the engine put it.

#include "export_request.hpp"
#include "pdf_layout.hpp"

namespace rq::core {

// The title page (when asked for; neither numbered nor counted) and the script, on the request's
// paper. The lists of characters, locations and props are not part of this layout yet.
pdf_layout lay_out_standard_pdf(const export_request& request);

}  // namespace rq::core
