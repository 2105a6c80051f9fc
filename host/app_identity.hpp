#pragma once
// Application identity, fixed at build time.

namespace rq::identity {

inline constexpr const char* product_name = "ReelQuill";
inline constexpr const char* version = "1.0.2";
inline constexpr const char* description = "A filmmaking and screenwriting software";
inline constexpr const char* application_id = "app.reelquill.ReelQuill";
inline constexpr const char* window_label = "main";

}  // namespace rq::identity
