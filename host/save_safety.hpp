#pragma once
// What keeps a writer's work safe beyond the atomic write: the changed-on-disk check before a save,
// earlier versions of each manually saved file, and the recovery journal of unsaved work. One per
// process (one window), shared by the project commands.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "file_fingerprint.hpp"
#include "ipc_router.hpp"
#include "platform.hpp"
#include "recovery_journal.hpp"

namespace rq {

struct save_safety {
    // Where versions and journals go; empty turns both off.
    explicit save_safety(std::string data_dir);

    std::string data_dir;
    fingerprint_registry prints;
    recovery_journal journal;
    // One save at a time, from the check to the new fingerprint.
    std::mutex save_mutex;
};

// $REELQUILL_DATA_DIR when set, else the platform's per-user data folder + "/reelquill"; empty when
// neither is known.
std::string app_data_dir(platform& os);

struct save_options {
    bool overwrite = false;  // write even when the file changed since this process read or wrote it
    int keep_versions = 0;   // keep the file being replaced as one of this many generations
};

// From save_project's query: "overwrite=1", "versions=N" (0 to 100).
result<save_options> save_options_of(const std::map<std::string, std::string>& query);

enum class save_verdict { written, changed_on_disk };

// Replaces the project file at `path` with `archive`, unless it changed on disk since this process last
// read or wrote it (and `overwrite` is off); then remembers what it wrote.
result<save_verdict> save_project_file(save_safety& safety, const std::string& path, std::string_view archive,
                                       const save_options& options);

constexpr const char* changed_on_disk_message = "The file has changed on disk since it was opened.";

// list_versions, write_journal, discard_journal, recovery_list, recover_journal, discard_recovery.
void register_save_safety_commands(ipc_router& router, platform& os, std::shared_ptr<save_safety> safety);

}  // namespace rq
