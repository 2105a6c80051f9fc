#pragma once
// The one reader of project files: the application's open command and reelquill-export both take a file
// through it, so a file opens in one exactly when it exports in the other, with the same message when not.
//
// A file is a project archive (a zip whose "project.json" holds the record) or, from older versions, the
// JSON text itself. The text is read as the interface's JSON.parse reads it: a leading byte-order mark is
// dropped and bytes that are no UTF-8 become U+FFFD (as the page's decoding does), lone surrogate escapes
// such as \ud800 (which JSON.stringify writes) and numbers beyond a double's range (1e309) are accepted.
// A whole project is an object whose "version" is the number 2; an older file is one whose "content"
// holds the script, as text or as a document object ({"type": "doc", ...}). Field types are not
// checked here: each reader applies its own fallback, as the interface does.
//
// Limits, the same for the interface's loader (ui/state/projectFileFormat.ts):
// - project.json may inflate to at most max(128 MiB, 40 × the file's size), never more than 1 GiB;
//   the entry's recorded size is checked before inflating and the output while inflating, so a bomb
//   is refused after reading at most the limit (an entry that outgrows its recorded size at once);
// - a plain JSON file larger than 1 GiB is refused before it is read;
// - objects and arrays nest at most 512 deep (the record itself is level 1), so whatever opens can be
//   written again by the page's JSON.stringify.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "result.hpp"

namespace simdjson::dom {
class element;
}

namespace rq::core {

inline constexpr size_t project_json_ceiling = size_t{1} << 30;
inline constexpr size_t project_json_floor = size_t{128} << 20;
inline constexpr size_t project_json_ratio = 40;
inline constexpr size_t json_nesting_limit = 512;

// The most bytes project.json may inflate to in an archive of `file_size` bytes.
size_t project_json_limit(size_t file_size);

enum class project_kind { whole, older };

struct parsed_project;

struct project_file {
    std::string json;  // the record's text as the interface parses it (no byte-order mark, valid UTF-8)
    project_kind kind = project_kind::whole;
    bool from_archive = false;
    std::shared_ptr<const parsed_project> parsed;  // the record, read once, for the exporter
};

// The project in a file's bytes, or why it is refused.
result<project_file> read_project_bytes(std::string bytes);

// The same for the file at `path`; a file too large to be a project is refused before it is read.
// `read` is shown the file's bytes once they are read (the host fingerprints what it opened); for an
// archive it runs on a thread of its own while the entry is inflated, and has returned before this does.
result<project_file> read_project_path(const std::string& path,
                                       const std::function<void(std::string_view)>& read = {});

// The first half of read_project_path: the file read, its "project.json" inflated and the text decoded as the
// page decodes it, not yet checked; read_project_text checks it. The host passes the text on to the page
// while it is being checked, and the page installs it only once the check has passed.
struct project_text {
    std::string json;
    bool from_archive = false;
};
result<project_text> load_project_path(const std::string& path,
                                       const std::function<void(std::string_view)>& read = {});

// The text of a project file's JSON, checked by the same rules (for files that are already text).
result<project_file> read_project_text(std::string json);

// The root object of a project read above.
const simdjson::dom::element& project_root(const parsed_project& parsed);

// The last value of `key` in `object` (JSON.parse keeps the last of repeated keys), or nothing.
bool last_field(const simdjson::dom::element& object, std::string_view key, simdjson::dom::element& out);

}  // namespace rq::core
