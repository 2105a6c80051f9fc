#pragma once
// The app's URI scheme: serves the embedded interface and carries the page's IPC calls.

#include <webkit2/webkit2.h>

#include "../ipc_router.hpp"

namespace rq {

inline constexpr const char* app_scheme = "reelquill";
inline constexpr const char* app_origin = "reelquill://app";
inline constexpr const char* start_url = "reelquill://app/index.html";

// True for addresses inside the app's own origin.
bool is_app_address(const char* uri);

// Registers the scheme on `context`. IPC requests are answered only when they come from `*view`
// while it shows the app's own page. `router` and `view` must outlive the context.
void register_app_scheme(WebKitWebContext* context, const ipc_router& router, WebKitWebView* const* view);

}  // namespace rq
