/*
 * Compile-time constants identifying the application and its main window label, with the version
 * taken from the version header.
 */
#pragma once
// Application identity, fixed at build time.

#include "reelquill_version.hpp"

namespace rq::identity {

inline constexpr const char* product_name = "ReelQuill";
inline constexpr const char* version = REELQUILL_VERSION;
inline constexpr const char* description = "A filmmaking and screenwriting software";
inline constexpr const char* application_id = "app.reelquill.ReelQuill";
inline constexpr const char* window_label = "main";

}  // namespace rq::identity
