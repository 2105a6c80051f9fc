#include "file_service.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace rq {
namespace {

// "No such file or directory" -> "no such file or directory", to read well after "cannot open '…': ".
std::string cause(int error_number) {
    std::string text = std::strerror(error_number);
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' && (text.size() < 2 || !(text[1] >= 'A' && text[1] <= 'Z')))
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

failure os_failure(const char* action, const std::string& path, int error_number) {
    return fail(std::string("cannot ") + action + " '" + path + "': " + cause(error_number));
}

struct fd_closer {
    int fd;
    ~fd_closer() {
        if (fd >= 0) ::close(fd);
    }
};

std::string parent_folder(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string base_name(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where the write really lands: the final target of a symlink chain, or the path itself.
// Follows symlinks link by link, so a link whose file does not exist yet still gets that file
// written (and stays a link) instead of being replaced by a plain file.
std::string resolve_target(const std::string& path) {
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
        std::string target(static_cast<size_t>(info.st_size > 0 ? info.st_size : PATH_MAX), '\0');
        ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
        if (length < 0) return current;
        target.resize(static_cast<size_t>(length));
        current = target.starts_with('/') ? target : parent_folder(current) + "/" + target;
    }
    return current;  // a loop of links: the write fails on it with the system's reason
}

mode_t current_umask() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Our temporary files are ".<name>.XXXXXX" beside the target, the six characters from mkostemp.
bool is_our_temp_name(std::string_view entry, std::string_view target_name) {
    if (entry.size() != target_name.size() + 8 || entry[0] != '.' || entry.substr(1, target_name.size()) != target_name ||
        entry[target_name.size() + 1] != '.')
        return false;
    for (char c : entry.substr(target_name.size() + 2))
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

// Removes what earlier writes to `path` left behind when they were killed or cut short. A write holds
// an exclusive lock on its temporary file until the rename, so a file whose lock can be taken has no
// writer any more; an empty one younger than a minute may be a write that has not taken its lock yet.
void remove_stale_temps(const std::string& path) {
    const std::string folder = parent_folder(path);
    const std::string name = base_name(path);
    std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.c_str()), ::closedir);
    if (!listing) return;
    const int folder_fd = ::dirfd(listing.get());
    while (const dirent* entry = ::readdir(listing.get())) {
        if (!is_our_temp_name(entry->d_name, name)) continue;
        fd_closer temp{::openat(folder_fd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK)};
        struct stat info {};
        if (temp.fd < 0 || ::fstat(temp.fd, &info) != 0 || !S_ISREG(info.st_mode)) continue;
        if (info.st_size == 0 && std::time(nullptr) - info.st_mtime < 60) continue;
        if (::flock(temp.fd, LOCK_EX | LOCK_NB) != 0) continue;
        ::unlinkat(folder_fd, entry->d_name, 0);
    }
}

}  // namespace

result<std::string> read_file(const std::string& path) {
    fd_closer file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) return os_failure("open", path, errno);
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) return os_failure("read", path, errno);
    if (S_ISDIR(info.st_mode)) return os_failure("read", path, EISDIR);

    // Read straight into the string, sized from the file; room past the end lets a JSON parser read
    // the text in place instead of copying it. A file that grew meanwhile is read to its end.
    std::string bytes;
    const size_t expected = info.st_size > 0 ? static_cast<size_t>(info.st_size) : 0;
    bytes.reserve(expected + 64);
    bytes.resize(expected);
    size_t filled = 0;
    auto read_into = [&](char* target, size_t room) {
        for (;;) {
            ssize_t got = ::read(file.fd, target, room);
            if (got >= 0 || errno != EINTR) return got;
        }
    };
    while (filled < expected) {
        ssize_t got = read_into(bytes.data() + filled, expected - filled);
        if (got < 0) return os_failure("read", path, errno);
        if (got == 0) break;
        filled += static_cast<size_t>(got);
    }
    bytes.resize(filled);
    char more[1 << 16];
    for (;;) {
        ssize_t got = read_into(more, sizeof more);
        if (got < 0) return os_failure("read", path, errno);
        if (got == 0) break;
        bytes.append(more, static_cast<size_t>(got));
    }
    return bytes;
}

result<std::string> create_temp_beside(const std::string& target) {
    const std::string path = resolve_target(target);
    std::string temp_path = parent_folder(path) + "/." + base_name(path) + ".XXXXXX";
    int fd = ::mkostemp(temp_path.data(), O_CLOEXEC);
    if (fd < 0) return os_failure("write", target, errno);
    ::close(fd);
    return temp_path;
}

void discard_temp_file(const std::string& temp_path) { ::unlink(temp_path.c_str()); }

result<unit> commit_temp_file(const std::string& temp_path, const std::string& target) {
    const std::string path = resolve_target(target);
    auto abandon = [&](int error_number) {
        discard_temp_file(temp_path);
        return os_failure("write", target, error_number);
    };
    struct stat existing {};
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) return abandon(EISDIR);

    fd_closer temp{::open(temp_path.c_str(), O_WRONLY | O_CLOEXEC)};
    if (temp.fd < 0) return abandon(errno);
    // Keep the permissions of the file being replaced; a new file gets the usual 0666 less umask.
    mode_t mode = exists ? (existing.st_mode & 07777) : (0666 & ~current_umask());
    if (::fchmod(temp.fd, mode) != 0 || ::fsync(temp.fd) != 0) return abandon(errno);
    int closing = temp.fd;
    temp.fd = -1;
    if (::close(closing) != 0) return abandon(errno);
    if (::rename(temp_path.c_str(), path.c_str()) != 0) return abandon(errno);

    // Make the rename itself durable.
    fd_closer dir{::open(parent_folder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd >= 0) ::fsync(dir.fd);
    return unit{};
}

namespace {

// Buffers writes to an open file; the first failure is kept and later writes are dropped.
class file_sink final : public core::byte_sink {
public:
    explicit file_sink(int fd) : m_fd(fd) { m_buffer.reserve(capacity); }

    void write(std::string_view bytes) override {
        if (m_error) return;
        if (m_buffer.size() + bytes.size() > capacity) {
            flush();
            if (bytes.size() >= capacity) return put(bytes);
        }
        m_buffer.append(bytes);
    }

    // 0 when every byte reached the file, else the errno of the first failed write.
    int finish() {
        flush();
        return m_error;
    }

private:
    static constexpr size_t capacity = 1 << 18;

    void flush() {
        put(m_buffer);
        m_buffer.clear();
    }

    void put(std::string_view bytes) {
        const char* data = bytes.data();
        size_t left = bytes.size();
        while (left > 0 && !m_error) {
            ssize_t done = ::write(m_fd, data, left);
            if (done < 0) {
                if (errno != EINTR) m_error = errno;
                continue;
            }
            data += done;
            left -= static_cast<size_t>(done);
        }
    }

    int m_fd;
    int m_error = 0;
    std::string m_buffer;
};

}  // namespace

result<unit> write_file_atomic(const std::string& target, const file_producer& produce) {
    if (target.empty()) return fail("cannot write '': no such file or directory");
    const std::string path = resolve_target(target);
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) return os_failure("write", target, EISDIR);
    remove_stale_temps(path);

    std::string temp_path = parent_folder(path) + "/." + base_name(path) + ".XXXXXX";
    // Locked until the rename, so that another write's clean-up leaves it alone.
    fd_closer temp{::mkostemp(temp_path.data(), O_CLOEXEC)};
    if (temp.fd < 0) return os_failure("write", target, errno);
    ::flock(temp.fd, LOCK_EX);
    auto give_up = [&] {
        discard_temp_file(temp_path);
        remove_stale_temps(path);
    };
    file_sink sink(temp.fd);
    std::optional<result<unit>> produced;
    try {
        produced.emplace(produce(sink));
    } catch (...) {
        give_up();  // a producer that throws leaves no stray file behind
        throw;
    }
    int error_number = sink.finish();
    if (!*produced) {
        give_up();
        return *produced;
    }
    if (error_number != 0) {
        give_up();
        return os_failure("write", target, error_number);
    }
    auto committed = commit_temp_file(temp_path, target);
    if (!committed) remove_stale_temps(path);
    return committed;
}

result<unit> write_file_atomic(const std::string& target, std::string_view bytes) {
    return write_file_atomic(target, [bytes](core::byte_sink& sink) -> result<unit> {
        sink.write(bytes);
        return unit{};
    });
}

}  // namespace rq
