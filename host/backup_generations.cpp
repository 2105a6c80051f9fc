#include "backup_generations.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "file_fingerprint.hpp"
#include "file_service.hpp"

namespace fs = std::filesystem;

namespace rq {
namespace {

constexpr std::string_view extension = ".reelquill";

// "2026-12-16T22-30-05.123Z": sorts as it reads, and has no colon, which some file systems refuse.
std::string stamp_of(std::int64_t time_ms) {
    std::time_t seconds = static_cast<std::time_t>(time_ms / 1000);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d-%02d-%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(time_ms % 1000));
    return text;
}

// The time of a generation's name (any "-n" suffix after the stamp ignored); -1 for another file.
std::int64_t time_of(const std::string& name) {
    if (!name.ends_with(extension)) return -1;
    std::tm utc{};
    int milliseconds = 0;
    if (std::sscanf(name.c_str(), "%4d-%2d-%2dT%2d-%2d-%2d.%3dZ", &utc.tm_year, &utc.tm_mon, &utc.tm_mday,
                    &utc.tm_hour, &utc.tm_min, &utc.tm_sec, &milliseconds) != 7)
        return -1;
    utc.tm_year -= 1900;
    utc.tm_mon -= 1;
    return static_cast<std::int64_t>(::timegm(&utc)) * 1000 + milliseconds;
}

std::string file_name_of(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string versions_folder(const std::string& data_dir, const std::string& project_path) {
    std::string name = file_name_of(project_path);
    if (name.ends_with(extension)) name.resize(name.size() - extension.size());
    // The readable part is cut short; the hash keeps folders of equal names apart.
    if (name.size() > 48) name.resize(48);
    for (char& c : name)
        if (c == '/' || static_cast<unsigned char>(c) < 0x20) c = '_';
    return data_dir + "/versions/" + name + "-" + sha256_hex(project_path).substr(0, 16);
}

result<unit> keep_backup(const std::string& data_dir, const std::string& project_path, int keep) {
    if (keep <= 0 || data_dir.empty()) return unit{};
    struct stat info {};
    if (::stat(project_path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return unit{};

    std::string folder = versions_folder(data_dir, project_path);
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return fail("cannot create '" + folder + "': " + error.message());
    if (!fs::exists(folder + "/project-path")) {
        auto noted = write_file_atomic(folder + "/project-path", project_path + "\n");
        if (!noted) return noted;
    }

    std::int64_t time_ms = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1'000'000;
    std::string base = folder + "/" + stamp_of(time_ms);
    std::string target = base + std::string(extension);
    for (int n = 1; fs::exists(target, error); ++n) target = base + "-" + std::to_string(n) + std::string(extension);

    // A link costs nothing and the save that follows renames a new file over the project, so the link
    // keeps exactly the old contents. A project reached through a symlink keeps the file it points to.
    if (::linkat(AT_FDCWD, project_path.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        auto bytes = read_file(project_path);
        if (!bytes) return fail(bytes.error());
        auto copied = write_file_atomic(target, bytes.value());
        if (!copied) return copied;
        struct timespec times[2] = {info.st_atim, info.st_mtim};
        ::utimensat(AT_FDCWD, target.c_str(), times, 0);
    }

    auto generations = list_backups(data_dir, project_path);
    for (std::size_t i = static_cast<std::size_t>(keep); i < generations.size(); ++i)
        fs::remove(generations[i].path, error);
    return unit{};
}

std::vector<backup_generation> list_backups(const std::string& data_dir, const std::string& project_path) {
    std::vector<backup_generation> found;
    if (data_dir.empty()) return found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(versions_folder(data_dir, project_path), error)) {
        std::string name = entry.path().filename().string();
        std::int64_t time_ms = time_of(name);
        if (time_ms < 0 || !entry.is_regular_file(error)) continue;
        found.push_back({entry.path().string(), time_ms, static_cast<std::uint64_t>(entry.file_size(error))});
    }
    // Names sort by time; a suffixed twin after its first.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        if (a.time_ms != b.time_ms) return a.time_ms > b.time_ms;
        return a.path.size() != b.path.size() ? a.path.size() > b.path.size() : a.path > b.path;
    });
    return found;
}

}  // namespace rq
