#pragma once
// The project file: a zip archive holding exactly one entry, "project.json".

#include <ctime>
#include <string>
#include <string_view>

#include "result.hpp"

struct zip_error;

namespace rq::core {

inline constexpr const char* project_entry_name = "project.json";

// A standard zip with the single entry "project.json" holding `json`, DEFLATE at level 6, the
// entry stamped with `saved_at` in local time; no folders, no comment.
result<std::string> write_project_archive(std::string_view json, std::time_t saved_at);

// The text of "project.json". Fails with "not a zip archive" for other bytes, and names the
// problem for a damaged archive or one without the entry.
result<std::string> read_project_archive(std::string_view bytes);

// True when the bytes start like a zip archive (a local file header or an empty archive's end record).
bool looks_like_archive(std::string_view bytes);

// libzip's message for `error`. Its messages start with a capital ("CRC error", "Read error"); the first
// letter is lowered only when the word is not an acronym, so that the message reads on after a colon.
std::string describe_zip_error(zip_error* error);

}  // namespace rq::core
