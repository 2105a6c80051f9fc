/*
 * Gathers the guards around a save behind one shared save_safety per process. save_project_file
 * holds save_mutex while it compares the disk against the last recorded fingerprint, keeps an
 * optional backup, writes atomically and records the new fingerprint. The registered commands
 * check their arguments on the calling thread, run all file and journal work through the
 * platform's background runner, and answer from its completion callback. Journal headers and
 * recovered work share the same fingerprint registry, so recovered work inherits the base the lost
 * window saw.
 */
#include "save_safety.hpp"

#include <chrono>
#include <cstdlib>
#include <future>
#include <system_error>
#include <utility>

#include "backup_generations.hpp"
#include "file_service.hpp"
#include "json.hpp"

namespace rq {
namespace {

std::int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string optional_path_json(const std::optional<std::string>& path) {
    // A project never saved has no path and is listed with a JSON null.
    return path ? json::quote(*path) : std::string("null");
}

}  // namespace

save_safety::save_safety(std::string dir)
    : data_dir(std::move(dir)), journal(data_dir.empty() ? std::string() : data_dir + "/recovery") {}

std::string app_data_dir(platform& os) {
    // A variable that is set but empty counts as unset and falls through to the platform folder.
    if (const char* given = std::getenv("REELQUILL_DATA_DIR"); given && *given) return given;
    std::string system = os.user_data_dir();
    return system.empty() ? std::string() : system + "/reelquill";
}

result<save_options> save_options_of(const std::map<std::string, std::string>& query) {
    save_options options;
    if (auto found = query.find("overwrite"); found != query.end()) {
        // Only the exact texts "0" and "1" are accepted; "true" or an empty value is refused
        // rather than read as false.
        if (found->second != "0" && found->second != "1") return fail("query parameter 'overwrite' must be 0 or 1");
        options.overwrite = found->second == "1";
    }
    if (auto found = query.find("versions"); found != query.end()) {
        const std::string& text = found->second;
        // The length and digit checks run before std::stoi, so stoi never sees a sign, letters or
        // a number too long for int; "007" passes as 7, "101" is refused.
        if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(text) > 100)
            return fail("query parameter 'versions' must be a number from 0 to 100");
        options.keep_versions = std::stoi(text);
    }
    return options;
}

result<save_verdict> save_project_file(save_safety& safety, const std::string& path, std::string_view archive,
                                       const save_options& options) {
    std::lock_guard lock(safety.save_mutex);
    auto known = safety.prints.known(path);
    // A file this process never read or wrote was chosen in a save dialog, which asked about replacing it.
    if (known && !options.overwrite) {
        // A comparison that fails fails the save rather than writing blind; a changed file gives a
        // verdict, not an error, so the caller can ask and retry with overwrite.
        auto change = compare_with_disk(path, *known);
        if (!change) return fail(change.error());
        if (change.value() == disk_change::changed) return save_verdict::changed_on_disk;
    }
    if (options.keep_versions > 0) {
        // A version that cannot be kept must not cost the save itself.
        (void)keep_backup(safety.data_dir, path, options.keep_versions);
    }
    // The hash of the new contents is taken on the other core while the write and its sync wait on the disk.
    auto hash_archive = [archive] { return sha256_hex(archive); };
    // std::async with launch::async throws std::system_error when no thread can be started; the
    // deferred fallback runs the same lambda inside get().
    std::future<std::string> hashing;
    try {
        hashing = std::async(std::launch::async, hash_archive);
    } catch (const std::system_error&) {
        hashing = std::async(std::launch::deferred, hash_archive);  // no thread to be had: hash after the write
    }
    auto written = write_file_atomic(path, archive);
    // The hash is collected before the write's outcome is looked at, so the hashing task is
    // finished with `archive` before this returns.
    auto hash = hashing.get();
    if (!written) return fail(written.error());
    // The fingerprint holds the new size and hash, so the next save compares the disk against what
    // this save wrote.
    safety.prints.remember(path, fingerprint_of(path, archive.size(), std::move(hash)));
    return save_verdict::written;
}

void register_save_safety_commands(ipc_router& router, platform& os, std::shared_ptr<save_safety> safety) {
    // Arguments are checked here, on the calling thread, so a 400 answer never waits for the
    // background runner.
    router.add("list_versions", [&os, safety](ipc_request& request, ipc_responder respond) {
        auto args = json::arguments::parse(request.body);
        if (!args) return respond(ipc_response::error(400, args.error()));
        auto path = args.value().required_string("path");
        if (!path) return respond(ipc_response::error(400, path.error()));
        // The work and its completion are separate callbacks, so they share the response through a
        // pointer; the completion moves it out and answers once.
        auto answer = std::make_shared<ipc_response>();
        os.run_in_background(
            [answer, safety, path = path.value()] {
                std::string list = "[";
                for (const auto& generation : list_backups(safety->data_dir, path)) {
                    if (list.size() > 1) list += ",";
                    list += "{\"path\":" + json::quote(generation.path) + ",\"time\":" +
                            std::to_string(generation.time_ms) + ",\"size\":" + std::to_string(generation.size) + "}";
                }
                *answer = ipc_response::json(list + "]");
            },
            [answer, respond] { respond(std::move(*answer)); });
    });

    router.add("write_journal", [&os, safety](ipc_request& request, ipc_responder respond) {
        journal_header header;
        // An empty path query counts as a never-saved project, leaving both path and base unset.
        if (auto path = request.query.find("path"); path != request.query.end() && !path->second.empty()) {
            header.path = path->second;
            header.base = safety->prints.known(path->second);
        }
        if (auto title = request.query.find("title"); title != request.query.end()) header.title = title->second;
        header.time_ms = now_ms();
        // The body moves into a shared string so the background lambda, which std::function needs
        // to be copyable, holds the project text without copying it.
        auto text = std::make_shared<std::string>(std::move(request.body));
        auto answer = std::make_shared<ipc_response>();
        os.run_in_background(
            [answer, safety, text, header = std::move(header)] {
                auto written = safety->journal.write(header, *text);
                *answer = written ? ipc_response::null() : ipc_response::error(500, written.error());
            },
            [answer, respond] { respond(std::move(*answer)); });
    });

    router.add("discard_journal", [&os, safety](ipc_request&, ipc_responder respond) {
        os.run_in_background([safety] { safety->journal.discard(); },
                             [respond] { respond(ipc_response::null()); });
    });

    router.add("recovery_list", [&os, safety](ipc_request&, ipc_responder respond) {
        auto answer = std::make_shared<ipc_response>();
        os.run_in_background(
            [answer, safety] {
                std::string list = "[";
                for (const auto& orphan : safety->journal.orphans()) {
                    if (list.size() > 1) list += ",";
                    list += "{\"id\":" + json::quote(orphan.id) + ",\"path\":" + optional_path_json(orphan.header.path) +
                            ",\"title\":" + json::quote(orphan.header.title) + ",\"time\":" +
                            std::to_string(orphan.header.time_ms) + ",\"size\":" + std::to_string(orphan.size) + "}";
                }
                *answer = ipc_response::json(list + "]");
            },
            [answer, respond] { respond(std::move(*answer)); });
    });

    router.add("recover_journal", [&os, safety](ipc_request& request, ipc_responder respond) {
        auto args = json::arguments::parse(request.body);
        if (!args) return respond(ipc_response::error(400, args.error()));
        auto id = args.value().required_string("id");
        if (!id) return respond(ipc_response::error(400, id.error()));
        auto answer = std::make_shared<ipc_response>();
        os.run_in_background(
            [answer, safety, id = id.value()] {
                // After adoption the orphan is this process's own journal, and its header and
                // project text come back together.
                auto recovered = safety->journal.adopt(id);
                if (!recovered) {
                    *answer = ipc_response::error(500, recovered.error());
                    return;
                }
                auto& [header, text] = recovered.value();
                // A save of the recovered work asks first if the file changed after the lost window read it.
                if (header.path && header.base) safety->prints.remember(*header.path, *header.base);
                *answer = ipc_response{200, "application/json; charset=utf-8", std::move(text)};
            },
            [answer, respond] { respond(std::move(*answer)); });
    });

    router.add("discard_recovery", [&os, safety](ipc_request& request, ipc_responder respond) {
        auto args = json::arguments::parse(request.body);
        if (!args) return respond(ipc_response::error(400, args.error()));
        auto id = args.value().required_string("id");
        if (!id) return respond(ipc_response::error(400, id.error()));
        os.run_in_background([safety, id = id.value()] { safety->journal.discard_orphan(id); },
                             [respond] { respond(ipc_response::null()); });
    });
}

}  // namespace rq
