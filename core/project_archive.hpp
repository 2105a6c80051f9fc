#pragma once
// The project file: a zip archive holding exactly one entry, "project.json".

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "result.hpp"

struct zip_error;

namespace rq::core {

inline constexpr const char* project_entry_name = "project.json";

// A standard zip with the single entry "project.json" holding `json`, DEFLATE at level 6 (libdeflate), the
// entry stamped with `saved_at` in local time; no folders, no comment. From 4 MiB the text is deflated in
// pieces on `threads` threads (0: one a core, up to four) into the entry's one DEFLATE stream.
result<std::string> write_project_archive(std::string_view json, std::time_t saved_at, unsigned threads = 0);

// The same archive for a text that arrives in parts, deflated while it does: each piece added starts deflating on
// a worker thread (one a core but one; pieces wait their turn), finish() deflates the rest and writes the zip.
// The pieces are made continuable as in write_project_archive's pieces. Destroying it waits for its workers.
class archive_in_pieces {
public:
    archive_in_pieces();
    ~archive_in_pieces();
    archive_in_pieces(const archive_in_pieces&) = delete;
    archive_in_pieces& operator=(const archive_in_pieces&) = delete;

    // The next piece of the text (not the last).
    void add(std::string piece);
    // The archive of every piece added and then `rest`; fails, like write_project_archive, with the reason.
    // Called once.
    result<std::string> finish(std::string_view rest, std::time_t saved_at);

private:
    struct state;
    std::unique_ptr<state> m_state;
};

// The text of "project.json". Fails with "not a zip archive" for other bytes, and names the
// problem for a damaged archive or one without the entry.
result<std::string> read_project_archive(std::string_view bytes);

// The same, refusing an entry recorded larger than `limit` (with `too_large(limit)`) before inflating, and one
// that outgrows its recorded size as its output reaches it. The text has room for `padding` more bytes.
// DEFLATE entries are inflated by libdeflate in one call, others by libzip's streaming reader.
result<std::string> read_project_entry(std::string_view bytes, size_t limit, size_t padding,
                                       const std::function<std::string(size_t)>& too_large);

// True when the bytes start like a zip archive (a local file header or an empty archive's end record).
bool looks_like_archive(std::string_view bytes);

// libzip's message for `error`. Its messages start with a capital ("CRC error", "Read error"); the first
// letter is lowered only when the word is not an acronym, so that the message reads on after a colon.
std::string describe_zip_error(zip_error* error);

}  // namespace rq::core
