#pragma once
// The script view's Standard pages: the page sends the document and the layout's choices in the
// export payload's form (see export_payload.hpp) and the host lays the pages out off the main thread.

#include "ipc_router.hpp"
#include "platform.hpp"

namespace rq {

// layout_view   body: the export payload (document, paperSize, sceneNumbers are read)
//               -> the pages as core::standard_view_json shapes them; 400 with the exact fault for a
//                  payload that cannot be read
void register_layout_commands(ipc_router& router, platform& os);

}  // namespace rq
