#pragma once
// The host commands and native services the page may call.

#include <string>
#include <vector>

#include "ipc_router.hpp"
#include "platform.hpp"

namespace rq {

// `launch_args` are all process arguments, the executable's path first. `os` must outlive the router.
void register_app_commands(ipc_router& router, platform& os, std::vector<std::string> launch_args);

// The address schemes handed to the system's default handler.
bool is_external_address(const std::string& url);

}  // namespace rq
