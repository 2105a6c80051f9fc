#pragma once
// Earlier versions of a project: before a manual save replaces the file, the file as it was is kept in
// the application's data folder, one folder per project path, the newest `keep` of them.
//
//   <data>/versions/<file name>-<16 hex digits of the path's SHA-256>/
//       project-path                       the project's full path, for people looking in the folder
//       2026-12-16T22-30-05.123Z.reelquill one generation, named by the time it was last written (UTC)

#include <cstdint>
#include <string>
#include <vector>

#include "result.hpp"

namespace rq {

struct backup_generation {
    std::string path;        // the kept file
    std::int64_t time_ms;    // when the project file had these contents (its modification time)
    std::uint64_t size;
};

std::string versions_folder(const std::string& data_dir, const std::string& project_path);

// Keeps the file now at `project_path` as a generation (a hard link where the data folder is on the
// same file system, else a copy), then removes all but the newest `keep`. Nothing when `keep` is 0 or
// the file does not exist yet.
result<unit> keep_backup(const std::string& data_dir, const std::string& project_path, int keep);

// The generations of `project_path`, newest first.
std::vector<backup_generation> list_backups(const std::string& data_dir, const std::string& project_path);

}  // namespace rq
