#pragma once
// Saving and opening project files: the page sends the project's JSON text once and gets it back
// once; packing, unpacking and the file work run off the main thread.

#include "ipc_router.hpp"
#include "platform.hpp"

namespace rq {

// save_project?path=P   body: the JSON text   -> null once the archive replaced the file
// open_project {"path"}                        -> the text of "project.json" (application/json)
//                                                 or, for a file that is no archive, its own text
//                                                 (text/plain), both UTF-8
void register_project_commands(ipc_router& router, platform& os);

}  // namespace rq
