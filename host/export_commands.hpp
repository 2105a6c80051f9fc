#pragma once
// PDF and plain-text export, and the Standard page count: the page sends the export payload once (see export_payload.hpp) and
// the host lays out, writes and saves the file off the main thread.

#include "ipc_router.hpp"
#include "platform.hpp"

namespace rq {

// export_pdf?path=P   body: the export payload  -> {"pages": n, "warnings": [text]} once the file is
//                                                 replaced; warnings are the pictures left out
// export_txt?path=P   body: the export payload  -> null once the file is replaced (Standard pages as
//                                                 text when the payload asks for that layout)
// layout_pages        body: the export payload  -> {"pages": n, "firstLines": [{"block", "offset", "text"}
//                                                 or null for an empty page]}, the script's Standard pages
// scene_model         body: the export payload  -> the script's scenes (core/breakdown/scene_model.hpp,
//                                                 ARCHITECTURE.md) in the payload's page layout
// export_report?path=P&kind=K&format=F
//                     body: the export payload  -> null once the file is replaced: the report K (scenes,
//                                                 cast, characters, props, locations, dood) as F (csv, pdf)
// report_table?kind=K body: the export payload  -> {"title", "columns": [text], "rows": [[text]]}: the report K
//                                                 as the page shows it
// A payload that cannot be read is answered with 400 and its exact fault; a failed write with 500.
void register_export_commands(ipc_router& router, platform& os);

}  // namespace rq
