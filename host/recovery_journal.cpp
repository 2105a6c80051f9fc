/*
 * Keeps one crash-recovery journal per window in a folder: "<id>.journal" holds a one-line JSON
 * header (path, title, time, base fingerprint), then the project's JSON text. Beside it,
 * "<id>.lock" is held with flock by the owning process for as long as it lives. write takes the
 * lock before the first journal and rewrites the journal, and the destructor removes both files.
 * orphans lists the journals whose lock nobody holds, newest first; adopt claims one by renaming
 * it to this window's id, and discard_orphan deletes one. An empty folder turns each operation
 * into a no-op or a failure, and m_mutex serializes them within the process.
 */
#include "recovery_journal.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include <simdjson.h>

#include "file_service.hpp"
#include "json.hpp"

namespace fs = std::filesystem;

namespace rq {
namespace {

constexpr const char* journal_suffix = ".journal";
constexpr const char* lock_suffix = ".lock";

// Ids come back from the page: nothing that could name another folder.
bool valid_id(const std::string& id) {
    // Only 1 to 64 letters, digits and hyphens: no '/' or '.', so file(id, …) stays inside the
    // folder; the unsigned cast keeps isalnum defined for bytes above 127.
    return !id.empty() && id.size() <= 64 &&
           std::all_of(id.begin(), id.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; });
}

std::string new_id() {
    std::random_device random;
    char text[32];
    // The process id, a hyphen and 32 random bits as 8 hex digits, such as "4711-0a1b2c3d": well
    // inside the buffer and accepted by valid_id.
    std::snprintf(text, sizeof text, "%d-%08x", static_cast<int>(::getpid()), static_cast<unsigned>(random()));
    return text;
}

// Whether a live process holds the lock file; a missing lock file is held by nobody.
bool lock_is_held(const std::string& lock_path) {
    // Opened without O_CREAT so that checking a missing lock file never creates one.
    int fd = ::open(lock_path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    // Held only when the non-blocking lock fails with EWOULDBLOCK; any other failure counts as not
    // held.
    bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);  // also releases the lock if we got it
    return held;
}

// Reads only the header line, not the project text; nullopt for an unreadable or empty file.
std::optional<std::string> first_line(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line)) return std::nullopt;
    return line;
}

}  // namespace

// The header must stay on one line, since readers split at the first newline. Without a path or
// base it reads {"path":null,"title":"T","time":5,"base":null}.
std::string journal_header_json(const journal_header& header) {
    std::string text = "{\"path\":" + (header.path ? json::quote(*header.path) : std::string("null")) +
                       ",\"title\":" + json::quote(header.title) + ",\"time\":" + std::to_string(header.time_ms) +
                       ",\"base\":";
    if (!header.base) return text + "null}";
    const auto& b = *header.base;
    return text + "{\"device\":" + std::to_string(b.device) + ",\"inode\":" + std::to_string(b.inode) +
           ",\"size\":" + std::to_string(b.size) + ",\"modified\":" + std::to_string(b.modified_ns) +
           ",\"statValid\":" + (b.stat_valid ? "true" : "false") + ",\"hash\":" + json::quote(b.hash) + "}}";
}

// Only "time" is required. A missing or non-string path leaves path empty, and a base is kept only
// when all six fields are present with the right types; otherwise the header is still returned
// without one.
std::optional<journal_header> parse_journal_header(std::string_view line) {
    simdjson::dom::parser parser;
    // simdjson needs padding after the text, so the line is copied into a padded buffer.
    simdjson::padded_string padded(line);
    simdjson::dom::object root;
    if (parser.parse(padded).get_object().get(root) != simdjson::SUCCESS) return std::nullopt;
    journal_header header;
    std::string_view text;
    simdjson::dom::element path;
    if (root["path"].get(path) == simdjson::SUCCESS && path.get_string().get(text) == simdjson::SUCCESS)
        header.path = std::string(text);
    if (root["title"].get_string().get(text) == simdjson::SUCCESS) header.title = std::string(text);
    if (root["time"].get_int64().get(header.time_ms) != simdjson::SUCCESS) return std::nullopt;
    simdjson::dom::object base;
    if (root["base"].get_object().get(base) == simdjson::SUCCESS) {
        file_fingerprint print;
        std::uint64_t device = 0, inode = 0, size = 0;
        std::int64_t modified = 0;
        bool stat_valid = false;
        if (base["device"].get_uint64().get(device) == simdjson::SUCCESS &&
            base["inode"].get_uint64().get(inode) == simdjson::SUCCESS &&
            base["size"].get_uint64().get(size) == simdjson::SUCCESS &&
            base["modified"].get_int64().get(modified) == simdjson::SUCCESS &&
            base["statValid"].get_bool().get(stat_valid) == simdjson::SUCCESS &&
            base["hash"].get_string().get(text) == simdjson::SUCCESS) {
            print = {device, inode, size, modified, stat_valid, std::string(text)};
            header.base = print;
        }
    }
    return header;
}

// The id is chosen here, but no file is touched until write or adopt.
recovery_journal::recovery_journal(std::string folder) : m_folder(std::move(folder)), m_id(new_id()) {}

// Without a lock this window never wrote or adopted a journal, so there is nothing of its own to
// remove; closing the descriptor last releases the flock.
recovery_journal::~recovery_journal() {
    if (m_lock_fd < 0) return;
    std::error_code ignored;
    fs::remove(file(m_id, journal_suffix), ignored);
    fs::remove(file(m_id, lock_suffix), ignored);
    ::close(m_lock_fd);
}

std::string recovery_journal::file(const std::string& id, const char* suffix) const {
    return m_folder + "/" + id + suffix;
}

// The lock is taken before the first journal is written, so no other window ever takes it for an orphan.
result<unit> recovery_journal::hold_lock() {
    if (m_lock_fd >= 0) return unit{};
    std::error_code error;
    fs::create_directories(m_folder, error);
    if (error) return fail("cannot create '" + m_folder + "': " + error.message());
    std::string path = file(m_id, lock_suffix);
    // Readable and writable by the owner only.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return fail("cannot create '" + path + "': " + std::strerror(errno));
    // Non-blocking, so a lock held by another process fails at once instead of waiting.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return fail("cannot lock '" + path + "': " + std::strerror(errno));
    }
    // The descriptor stays open for the object's life, because closing it would release the lock.
    m_lock_fd = fd;
    return unit{};
}

result<unit> recovery_journal::write(const journal_header& header, std::string_view project_json) {
    // An empty folder disables journalling, and the call still reports success.
    if (m_folder.empty()) return unit{};
    std::lock_guard lock(m_mutex);
    auto locked = hold_lock();
    if (!locked) return locked;
    std::string first = journal_header_json(header) + "\n";
    // Each call replaces the whole journal: the header line, then the project text exactly as
    // given.
    return write_file_atomic(file(m_id, journal_suffix), [&](core::byte_sink& sink) -> result<unit> {
        sink.write(first);
        sink.write(project_json);
        return unit{};
    });
}

// Only the journal goes; the lock is kept, so the next write reuses it.
void recovery_journal::discard() {
    if (m_folder.empty()) return;
    std::lock_guard lock(m_mutex);
    std::error_code ignored;
    fs::remove(file(m_id, journal_suffix), ignored);
}

std::vector<orphan_journal> recovery_journal::orphans() const {
    std::vector<orphan_journal> found;
    if (m_folder.empty()) return found;
    std::lock_guard lock(m_mutex);
    std::error_code error;
    // If the folder cannot be read, the iterator starts at its end and nothing is found.
    for (const auto& entry : fs::directory_iterator(m_folder, error)) {
        std::string name = entry.path().filename().string();
        if (!name.ends_with(journal_suffix)) continue;
        std::string id = name.substr(0, name.size() - std::strlen(journal_suffix));
        // Skips this window's own journal, names that are no valid id, and journals whose window
        // still holds its lock.
        if (id == m_id || !valid_id(id) || lock_is_held(file(id, lock_suffix))) continue;
        auto line = first_line(entry.path().string());
        auto header = line ? parse_journal_header(*line) : std::nullopt;
        if (!header) continue;
        found.push_back({id, std::move(*header), static_cast<std::uint64_t>(entry.file_size(error))});
    }
    // Newest first, by the header's time.
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.header.time_ms > b.header.time_ms; });
    return found;
}

result<std::pair<journal_header, std::string>> recovery_journal::adopt(const std::string& id) {
    if (m_folder.empty() || !valid_id(id) || id == m_id) return fail("no such recovery journal");
    std::lock_guard lock(m_mutex);
    // A journal whose owner is alive is never taken over.
    if (lock_is_held(file(id, lock_suffix))) return fail("that work belongs to a window that is still open");
    auto locked = hold_lock();
    if (!locked) return fail(locked.error());
    // The rename is the claim: of two windows started at once, only one gets the journal.
    std::string own = file(m_id, journal_suffix);
    // This replaces any journal this window had written before.
    if (::rename(file(id, journal_suffix).c_str(), own.c_str()) != 0)
        return fail("cannot recover '" + file(id, journal_suffix) + "': " + std::strerror(errno));
    std::error_code ignored;
    fs::remove(file(id, lock_suffix), ignored);
    auto bytes = read_file(own);
    if (!bytes) return fail(bytes.error());
    std::string text = std::move(bytes).value();
    auto newline = text.find('\n');
    // From here the file is this window's own, so a damaged journal stays as its journal and is
    // removed by the destructor.
    auto header = newline == std::string::npos ? std::nullopt : parse_journal_header(std::string_view(text).substr(0, newline));
    if (!header) return fail("the recovery journal '" + own + "' is damaged");
    // Drops the header line and its newline, leaving only the project text.
    text.erase(0, newline + 1);
    return std::pair{std::move(*header), std::move(text)};
}

void recovery_journal::discard_orphan(const std::string& id) {
    // Invalid ids, this window's own id and journals whose lock is still held are ignored without
    // an error.
    if (m_folder.empty() || !valid_id(id) || id == m_id) return;
    std::lock_guard lock(m_mutex);
    if (lock_is_held(file(id, lock_suffix))) return;
    std::error_code ignored;
    fs::remove(file(id, journal_suffix), ignored);
    fs::remove(file(id, lock_suffix), ignored);
}

}  // namespace rq
