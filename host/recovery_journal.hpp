#pragma once
// The recovery journal: the whole project record of a window with unsaved work, rewritten (atomically)
// every few seconds of idle time, so a crash or a kill loses at most those seconds.
//
//   <data>/recovery/<id>.journal   line 1: {"path": string|null, "title", "time": ms, "base": {...}|null}
//                                  then the project's JSON text
//   <data>/recovery/<id>.lock      held with flock() by the process that writes <id>.journal
//
// A journal whose lock nobody holds belongs to a process that is gone: the next start offers it. A
// running window's journal is never offered to another window.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "file_fingerprint.hpp"
#include "result.hpp"

namespace rq {

struct journal_header {
    std::optional<std::string> path;  // none for a project never saved
    std::string title;
    std::int64_t time_ms = 0;
    std::optional<file_fingerprint> base;  // the file as the writing process last read or wrote it
};

struct orphan_journal {
    std::string id;
    journal_header header;
    std::uint64_t size = 0;
};

class recovery_journal {
public:
    // An empty folder turns the journal off (every call succeeds and keeps nothing).
    explicit recovery_journal(std::string folder);
    // A clean exit: the user saved or chose to discard, so nothing is left to recover.
    ~recovery_journal();
    recovery_journal(const recovery_journal&) = delete;
    recovery_journal& operator=(const recovery_journal&) = delete;

    result<unit> write(const journal_header& header, std::string_view project_json);
    void discard();

    // Journals of processes that are gone, newest first.
    std::vector<orphan_journal> orphans() const;
    // Takes over an orphan as this process's own journal and returns its header and project text.
    result<std::pair<journal_header, std::string>> adopt(const std::string& id);
    void discard_orphan(const std::string& id);

    const std::string& id() const { return m_id; }

private:
    result<unit> hold_lock();
    std::string file(const std::string& id, const char* suffix) const;

    std::string m_folder;
    std::string m_id;
    int m_lock_fd = -1;
    mutable std::mutex m_mutex;
};

std::string journal_header_json(const journal_header& header);
std::optional<journal_header> parse_journal_header(std::string_view line);

}  // namespace rq
