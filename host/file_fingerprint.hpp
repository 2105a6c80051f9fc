#pragma once
// What a project file looked like when this process last read or wrote it, so a save can tell whether
// someone else (another program, another window) has replaced it since.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "result.hpp"

namespace rq {

struct file_fingerprint {
    // From stat(): a match of all four lets a check skip reading the file.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modified_ns = 0;
    bool stat_valid = false;
    // SHA-256 of the contents, hex.
    std::string hash;
};

// SHA-256 of `bytes`, as 64 lower-case hex digits.
std::string sha256_hex(std::string_view bytes);

// The file at `path` as it is now, taking `bytes` as its contents (what was just read or written).
// When the file's size on disk is not that of `bytes` (it changed meanwhile), the stat part is left
// invalid, so the next check compares contents.
file_fingerprint fingerprint_of(const std::string& path, std::string_view bytes);
// The same with the hash of those bytes already taken (`size` bytes hashing to `hash`).
file_fingerprint fingerprint_of(const std::string& path, std::uint64_t size, std::string hash);

enum class disk_change { unchanged, changed, missing };

// Compares the file at `path` with `known`: stat first, the contents' hash only when stat differs
// (a touched but identical file is unchanged).
result<disk_change> compare_with_disk(const std::string& path, const file_fingerprint& known);

// The fingerprints this process holds, by path. Thread-safe: opens and saves run on worker threads.
class fingerprint_registry {
public:
    void remember(const std::string& path, file_fingerprint print);
    std::optional<file_fingerprint> known(const std::string& path) const;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, file_fingerprint> m_prints;
};

}  // namespace rq
