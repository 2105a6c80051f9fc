#pragma once
// The PDF of the Standard layout as draw operations: the title page in the convention's places and
// the pages of the layout engine, every line in Courier 12 pt where the engine put it.

#include "export_request.hpp"
#include "pdf_layout.hpp"

namespace rq::core {

// The title page (when asked for; neither numbered nor counted), the script, and the lists of
// characters, locations and props as the Classic layout sets them, all on the request's paper.
pdf_layout lay_out_standard_pdf(const export_request& request, const image_lookup& image_for);

}  // namespace rq::core
