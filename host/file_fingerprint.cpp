/*
 * Hashes file contents with OpenSSL's SHA-256 and records stat data beside the hash.
 * compare_with_disk decides from stat alone when device, inode, size and modification time all
 * match, and otherwise falls back to reading and hashing the file. fingerprint_of keeps the stat
 * data only when the size on disk equals the size of the bytes just handled. The registry holds
 * one fingerprint per path behind a mutex, so worker threads can share it.
 */
#include "file_fingerprint.hpp"

#include <openssl/evp.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "file_service.hpp"

namespace rq {
namespace {

std::optional<struct stat> stat_of(const std::string& path, int& error) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        // errno is saved at once, before any other call can overwrite it.
        error = errno;
        return std::nullopt;
    }
    return info;
}

void fill_stat(file_fingerprint& print, const struct stat& info) {
    print.device = static_cast<std::uint64_t>(info.st_dev);
    print.inode = static_cast<std::uint64_t>(info.st_ino);
    print.size = static_cast<std::uint64_t>(info.st_size);
    // Nanoseconds since the epoch: tv_sec 2 and tv_nsec 500 give 2000000500.
    print.modified_ns = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    print.stat_valid = true;
}

}  // namespace

std::string sha256_hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    text.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // High nibble first, so the byte 0xa3 becomes "a3".
        text.push_back(hex[digest[i] >> 4]);
        text.push_back(hex[digest[i] & 15]);
    }
    return text;
}

file_fingerprint fingerprint_of(const std::string& path, std::string_view bytes) {
    return fingerprint_of(path, bytes.size(), sha256_hex(bytes));
}

file_fingerprint fingerprint_of(const std::string& path, std::uint64_t size, std::string hash) {
    file_fingerprint print;
    print.hash = std::move(hash);
    int error = 0;
    if (auto info = stat_of(path, error); info && static_cast<std::uint64_t>(info->st_size) == size)
        fill_stat(print, *info);
    return print;
}

result<disk_change> compare_with_disk(const std::string& path, const file_fingerprint& known) {
    int error = 0;
    auto info = stat_of(path, error);
    if (!info) {
        if (error == ENOENT) return disk_change::missing;
        return fail("cannot check '" + path + "': " + std::strerror(error));
    }
    file_fingerprint now;
    fill_stat(now, *info);
    if (known.stat_valid && now.device == known.device && now.inode == known.inode && now.size == known.size &&
        now.modified_ns == known.modified_ns)
        return disk_change::unchanged;
    // A size change is conclusive only when the stored size came from stat; otherwise the file is
    // read and hashed.
    if (now.size != known.size && known.stat_valid) return disk_change::changed;
    auto bytes = read_file(path);
    if (!bytes) return fail(bytes.error());
    return sha256_hex(bytes.value()) == known.hash ? disk_change::unchanged : disk_change::changed;
}

void fingerprint_registry::remember(const std::string& path, file_fingerprint print) {
    std::lock_guard lock(m_mutex);
    // A later remember for the same path replaces the earlier fingerprint.
    m_prints[path] = std::move(print);
}

std::optional<file_fingerprint> fingerprint_registry::known(const std::string& path) const {
    std::lock_guard lock(m_mutex);
    auto found = m_prints.find(path);
    if (found == m_prints.end()) return std::nullopt;
    return found->second;
}

}  // namespace rq
