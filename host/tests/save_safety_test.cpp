/*
 * Guards the ways a save can lose work: saving over a file another writer changed since this
 * window last read or wrote it, backup copies kept before a save replaces a file, and recovery
 * journals left by a process that died. Each window pairs a router holding the app commands with a
 * platform whose dialogs cancel and whose background work runs inline, so every call has answered
 * when it returns. Crashes are staged with fork and _exit, which ends the child without running
 * destructors, so its journal stays behind for a later window to find.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "app_commands.hpp"
#include "backup_generations.hpp"
#include "project_archive.hpp"
#include "recovery_journal.hpp"
#include "temp_folder.hpp"

namespace {

// Runs background work at once; nothing here shows a dialog.
struct quiet_platform : rq::platform {
    std::string data;
    // Open and save dialogs report a cancel and confirm answers no, so no command can get past a
    // prompt.
    void open_dialog(const std::vector<rq::file_filter>&, bool, paths_callback done) override { done(std::nullopt); }
    void save_dialog(const std::vector<rq::file_filter>&, const std::string&, path_callback done) override { done(std::nullopt); }
    void message(const std::string&) override {}
    void confirm(const std::string&, std::function<void(bool)> done) override { done(false); }
    void open_uri(const std::string&, std::function<void(rq::result<rq::unit>)> done) override { done(rq::unit{}); }
    std::string user_data_dir() override { return data; }
    void window_start_move() override {}
    void window_toggle_maximize() override {}
    void window_minimize() override {}
    void window_close() override {}
    void show_about() override {}
    void run_in_background(std::function<void()> work, std::function<void()> done) override {
        work();
        done();
    }
};

// One window: its own process state, its data folder below `data` ("<data>/reelquill").
struct window {
    quiet_platform os;
    rq::ipc_router router;
    explicit window(const std::string& data) {
        os.data = data;
        rq::register_app_commands(router, os, {"reelquill"});
    }
    rq::ipc_response call(const std::string& command, const std::string& body = "",
                          std::map<std::string, std::string> query = {}) {
        rq::ipc_response answer{0, "", ""};
        router.dispatch({command, std::move(query), body}, [&](rq::ipc_response r) { answer = std::move(r); });
        return answer;
    }
    int save(const std::string& path, const std::string& title, std::map<std::string, std::string> extra = {}) {
        extra["path"] = path;
        // The title is pasted into the JSON as is, so tests pass titles without quotes or
        // backslashes.
        return call("save_project", R"({"version":2,"metadata":{"title":")" + title + "\"}}", extra).status;
    }
    rq::ipc_response open(const std::string& path) { return call("open_project", R"({"path":")" + path + "\"}"); }
};

std::string title_in(const std::string& file) {
    auto json = rq::core::read_project_archive(temp_folder::contents(file));
    return json ? json.value() : "unreadable";
}

TEST(ChangedOnDisk, SaveAsksWhenAnotherWriterReplacedTheFile) {
    temp_folder dir;
    std::string file = dir.file("film.reelquill");
    window first(dir.file("data"));
    ASSERT_EQ(first.save(file, "one"), 200);

    struct {
        const char* what;
        std::function<void()> meanwhile;
        int status;
    } cases[] = {
        {"nothing happened", [] {}, 200},
        {"another program rewrote it", [&] { temp_folder::put(file, "other bytes"); }, 409},
        // Same bytes, new time: nothing to lose.
        {"touched only", [&] {
             // Removing and rewriting the same bytes gives the file a new time, yet the save
             // succeeds, so the check looks beyond the time stamp.
             auto bytes = temp_folder::contents(file);
             std::filesystem::remove(file);
             temp_folder::put(file, bytes);
         }, 200},
        {"deleted", [&] { std::filesystem::remove(file); }, 200},
    };
    for (const auto& c : cases) {
        // Each case starts with a forced save, so the file and this window's base agree whatever
        // the previous case left, such as the other bytes after a 409.
        ASSERT_EQ(first.save(file, "base", {{"overwrite", "1"}}), 200) << c.what;
        c.meanwhile();
        EXPECT_EQ(first.save(file, "mine"), c.status) << c.what;
    }

    // Refused: the other version stays; overwrite=1 is the user's "Overwrite".
    auto refused = first.call("save_project", "{}", {{"path", file}});
    // The last case's plain save wrote this file, so a save with an empty project body is
    // accepted.
    EXPECT_EQ(refused.status, 200);
    temp_folder::put(file, "other bytes");
    refused = first.call("save_project", "{}", {{"path", file}});
    EXPECT_EQ(refused.status, 409);
    EXPECT_EQ(refused.body, R"({"error":"The file has changed on disk since it was opened."})");
    EXPECT_EQ(temp_folder::contents(file), "other bytes");
    EXPECT_EQ(first.save(file, "forced", {{"overwrite", "1"}}), 200);
    EXPECT_NE(title_in(file).find("forced"), std::string::npos);
    EXPECT_EQ(first.save(file, "after"), 200) << "the forced save is the new base";
}

TEST(ChangedOnDisk, TwoWindowsOnOneProjectSeeEachOthersSaves) {
    temp_folder dir;
    std::string file = dir.file("film.reelquill");
    window setup(dir.file("data"));
    ASSERT_EQ(setup.save(file, "start"), 200);

    // a and b share the data folder but each records its own base when it opens the file.
    window a(dir.file("data")), b(dir.file("data"));
    ASSERT_EQ(a.open(file).status, 200);
    ASSERT_EQ(b.open(file).status, 200);
    EXPECT_EQ(a.save(file, "from a"), 200);
    // b read the file before a's save replaced it, so b's base is stale.
    EXPECT_EQ(b.save(file, "from b"), 409);
    EXPECT_NE(title_in(file).find("from a"), std::string::npos);
    // Having read the file again, b may save over it.
    ASSERT_EQ(b.open(file).status, 200);
    EXPECT_EQ(b.save(file, "from b"), 200);
    EXPECT_EQ(a.save(file, "from a again"), 409);
}

TEST(SaveProject, BadSaveOptionsAreRefused) {
    temp_folder dir;
    window w(dir.file("data"));
    // An overwrite of "yes", versions of -1 or 101, and an empty versions value are each answered
    // with 400.
    for (auto [key, value] : {std::pair{"overwrite", "yes"}, {"versions", "-1"}, {"versions", "101"}, {"versions", ""}})
        EXPECT_EQ(w.save(dir.file("x.reelquill"), "x", {{key, value}}), 400) << key << "=" << value;
}

TEST(BackupGenerations, EachManualSaveKeepsThePreviousFileUpToTheLimit) {
    temp_folder dir;
    std::string data = dir.file("data");
    std::string file = dir.file("film.reelquill");
    window w(data);
    std::string kept = data + "/reelquill";

    // The first save has no earlier file; each later one keeps the file it replaces, newest first.
    for (int n = 1; n <= 5; ++n) {
        ASSERT_EQ(w.save(file, "draft " + std::to_string(n), {{"versions", "3"}}), 200);
        // Distinct modification times name distinct generations.
        auto when = std::filesystem::last_write_time(file) - std::chrono::seconds(10 * (6 - n));
        // Draft n is moved back 10 × (6 − n) seconds, draft 1 by 50 s and draft 5 by 10 s, so
        // later drafts stay newer and no two share a time even if the saves ran within one second.
        std::filesystem::last_write_time(file, when);
        w.open(file);
    }
    // Save 1 kept nothing and saves 2–5 kept drafts 1–4; with a limit of 3 only drafts 4, 3 and 2
    // remain, newest first, so generations[i] holds draft 4 − i.
    auto generations = rq::list_backups(kept, file);
    ASSERT_EQ(generations.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(title_in(generations[i].path).find("draft " + std::to_string(4 - i)), std::string::npos) << i;
        EXPECT_EQ(generations[i].size, std::filesystem::file_size(generations[i].path));
    }
    EXPECT_GT(generations[0].time_ms, generations[1].time_ms);
    // The versions folder names its project in a project-path file: the path on one line with a
    // trailing newline.
    EXPECT_EQ(temp_folder::contents(rq::versions_folder(kept, file) + "/project-path"), file + "\n");

    // 0 (and an autosave, which sends none) keeps nothing more; what was kept stays.
    ASSERT_EQ(w.save(file, "draft 6", {{"versions", "0"}}), 200);
    ASSERT_EQ(w.save(file, "draft 7"), 200);
    EXPECT_EQ(rq::list_backups(kept, file).size(), 3u);

    auto listed = w.call("list_versions", R"({"path":")" + file + "\"}");
    EXPECT_EQ(listed.status, 200);
    // The listing is a JSON array whose first object opens with the newest generation's path and
    // time.
    EXPECT_EQ(listed.body.find(R"([{"path":")" + generations[0].path + R"(","time":)" +
                               std::to_string(generations[0].time_ms)), 0u) << listed.body;
    EXPECT_EQ(w.call("list_versions", R"({"path":")" + dir.file("other.reelquill") + "\"}").body, "[]");
}

TEST(BackupGenerations, OtherProjectsOfTheSameNameKeepTheirOwn) {
    temp_folder dir;
    std::filesystem::create_directories(dir.file("a"));
    std::filesystem::create_directories(dir.file("b"));
    // Both projects are named film.reelquill in different folders, and both keep copies under one
    // data folder with a limit of 10.
    for (const char* folder : {"a", "b"}) {
        temp_folder::put(dir.file(folder) + "/film.reelquill", folder);
        ASSERT_TRUE(rq::keep_backup(dir.file("data"), dir.file(folder) + "/film.reelquill", 10));
    }
    auto a = rq::list_backups(dir.file("data"), dir.file("a") + "/film.reelquill");
    ASSERT_EQ(a.size(), 1u);
    // Only a's copy is listed for a, so kept copies are grouped by the project's full path rather
    // than its name.
    EXPECT_EQ(temp_folder::contents(a[0].path), "a");
}

TEST(BackupGenerations, AProjectReachedThroughASymlinkKeepsTheFileItself) {
    temp_folder dir;
    temp_folder::put(dir.file("real.reelquill"), "old contents");
    std::filesystem::create_symlink(dir.file("real.reelquill"), dir.file("link.reelquill"));
    ASSERT_TRUE(rq::keep_backup(dir.file("data"), dir.file("link.reelquill"), 10));
    // Saved as every save is: a new file renamed over the old one.
    temp_folder::put(dir.file("new.tmp"), "new contents");
    std::filesystem::rename(dir.file("new.tmp"), dir.file("real.reelquill"));
    auto kept = rq::list_backups(dir.file("data"), dir.file("link.reelquill"));
    ASSERT_EQ(kept.size(), 1u);
    // A kept link would now read the new contents; the kept copy is a regular file holding the
    // bytes from before the rename.
    EXPECT_FALSE(std::filesystem::is_symlink(kept[0].path));
    EXPECT_EQ(temp_folder::contents(kept[0].path), "old contents");
}

// A journal writer that dies without cleaning up, as after a crash or a kill.
void write_journal_and_die(const std::string& folder, const std::string& title, const std::string& text) {
    pid_t child = ::fork();
    if (child == 0) {
        rq::recovery_journal journal(folder);
        rq::journal_header header{"/p/film.reelquill", title, 1'700'000'000'000, std::nullopt};
        // The child ends through _exit, skipping destructors and exit handlers, so the journal
        // object never removes its file.
        bool ok = static_cast<bool>(journal.write(header, text));
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A non-zero exit means the child's write failed, leaving nothing to recover.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(RecoveryJournal, OnlyTheWorkOfGoneProcessesIsOffered) {
    temp_folder dir;
    std::string folder = dir.file("recovery");
    write_journal_and_die(folder, "Lost \"Film\"", R"({"version":2,"scriptContent":"lost words"})");

    // This journal belongs to the still-running test process, so it must not be listed as an
    // orphan.
    rq::recovery_journal running(folder);  // another window, still open
    ASSERT_TRUE(running.write({std::nullopt, "Open Film", 1'800'000'000'000, std::nullopt}, "{}"));

    rq::recovery_journal next_start(folder);
    auto orphans = next_start.orphans();
    ASSERT_EQ(orphans.size(), 1u);
    EXPECT_EQ(orphans[0].header.title, "Lost \"Film\"");
    EXPECT_EQ(orphans[0].header.path, "/p/film.reelquill");
    EXPECT_EQ(orphans[0].header.time_ms, 1'700'000'000'000);

    EXPECT_FALSE(next_start.adopt(running.id())) << "a live window's journal is its own";
    EXPECT_FALSE(next_start.adopt("../recovery/x")) << "ids name nothing outside the folder";

    // The second member of the adopted pair is the project text exactly as the dead child wrote
    // it.
    auto recovered = next_start.adopt(orphans[0].id);
    ASSERT_TRUE(recovered) << recovered.error();
    EXPECT_EQ(recovered.value().second, R"({"version":2,"scriptContent":"lost words"})");
    // Adopted, it is this window's journal: not offered again, kept until saved or discarded.
    EXPECT_TRUE(rq::recovery_journal(folder).orphans().empty());
    EXPECT_TRUE(std::filesystem::exists(folder + "/" + next_start.id() + ".journal"));
    next_start.discard();
    EXPECT_FALSE(std::filesystem::exists(folder + "/" + next_start.id() + ".journal"));
}

TEST(RecoveryJournal, DiscardedOrCleanlyClosedLeavesNothing) {
    temp_folder dir;
    std::string folder = dir.file("recovery");
    write_journal_and_die(folder, "Unwanted", "{}");
    {
        // window_closing writes its own journal and removes the dead child's by id; leaving the
        // block destroys it, and the empty folder shows that a clean close removes its journal
        // too.
        rq::recovery_journal window_closing(folder);
        ASSERT_TRUE(window_closing.write({std::nullopt, "Closing", 1, std::nullopt}, "{}"));
        auto orphans = window_closing.orphans();
        ASSERT_EQ(orphans.size(), 1u);
        window_closing.discard_orphan(orphans[0].id);
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST(RecoveryJournal, RecoveredWorkKeepsTheChangedOnDiskCheck) {
    temp_folder dir;
    std::string data = dir.file("data");
    std::string file = dir.file("film.reelquill");
    std::string project = R"({"version":2,"metadata":{"title":"T"}})";
    {
        window setup(data);
        ASSERT_EQ(setup.save(file, "start"), 200);
    }
    // The child opens the saved file before writing its journal, then dies without cleanup.
    pid_t child = ::fork();
    if (child == 0) {
        window lost(data);
        bool ok = lost.open(file).status == 200 &&
                  lost.call("write_journal", project, {{"path", file}, {"title", "T"}}).status == 200;
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    temp_folder::put(file, "saved by someone else after the crash");

    window next(data);
    auto list = next.call("recovery_list");
    auto id_at = list.body.find(R"("id":")");
    ASSERT_NE(id_at, std::string::npos) << list.body;
    // The id starts 6 characters past the match, just after "id":", and runs to the next quote.
    std::string id = list.body.substr(id_at + 6, list.body.find('"', id_at + 6) - id_at - 6);
    EXPECT_NE(list.body.find(R"("path":")" + file + R"(","title":"T")"), std::string::npos) << list.body;

    auto recovered = next.call("recover_journal", R"({"id":")" + id + "\"}");
    EXPECT_EQ(recovered.status, 200);
    EXPECT_EQ(recovered.body, project);
    // The recovered window keeps the base from when the lost window opened the file, so the write
    // made after the crash is caught as a conflict.
    EXPECT_EQ(next.save(file, "recovered"), 409);
}

}  // namespace
