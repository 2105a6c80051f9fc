#include "project_commands.hpp"

#include <ctime>
#include <map>
#include <memory>
#include <new>
#include <optional>

#include "file_service.hpp"
#include "interchange/script_files.hpp"
#include "script_json.hpp"
#include "json.hpp"
#include "project_archive.hpp"
#include "project_reader.hpp"
#include "save_safety.hpp"

namespace rq {

namespace {

// A save's text starts deflating while it still arrives: each whole piece goes to the archive's workers.
struct save_text_watcher : ipc_body_watcher {
    static constexpr size_t piece = size_t{4} << 20;
    core::archive_in_pieces archive;
    size_t taken = 0;
    bool failed = false;

    void arrived(std::string_view body) override {
        try {
            while (!failed && body.size() - taken >= piece) {
                archive.add(std::string(body.substr(taken, piece)));
                taken += piece;
            }
        } catch (const std::bad_alloc&) {
            failed = true;  // the command packs the whole text itself
        }
    }
};

}  // namespace

void register_project_commands(ipc_router& router, platform& os) {
    auto safety = std::make_shared<save_safety>(app_data_dir(os));
    register_save_safety_commands(router, os, safety);

    router.watch_body("save_project", [](const std::map<std::string, std::string>& query) -> std::shared_ptr<ipc_body_watcher> {
        auto path = query.find("path");
        if (path == query.end() || path->second.empty()) return nullptr;
        return std::make_shared<save_text_watcher>();
    });
    router.add("save_project", [&os, safety](ipc_request& request, ipc_responder respond) {
        auto path = request.query.find("path");
        if (path == request.query.end() || path->second.empty())
            return respond(ipc_response::error(400, "missing query parameter 'path'"));
        auto options = save_options_of(request.query);
        if (!options) return respond(ipc_response::error(400, options.error()));
        auto text = std::make_shared<std::string>(std::move(request.body));
        auto early = std::dynamic_pointer_cast<save_text_watcher>(request.watcher);
        auto answer = std::make_shared<ipc_response>();
        os.run_in_background(
            [answer, text, early, safety, options = options.value(), target = path->second] {
                auto now = std::time(nullptr);
                auto archive = early && early->taken > 0 && !early->failed
                                   ? early->archive.finish(std::string_view(*text).substr(early->taken), now)
                                   : core::write_project_archive(*text, now);
                if (!archive && early && early->taken > 0) archive = core::write_project_archive(*text, now);
                if (!archive) {
                    *answer = ipc_response::error(500, archive.error());
                    return;
                }
                auto written = save_project_file(*safety, target, archive.value(), options);
                if (!written) *answer = ipc_response::error(500, written.error());
                else if (written.value() == save_verdict::changed_on_disk) *answer = ipc_response::error(409, changed_on_disk_message);
                else *answer = ipc_response::null();
            },
            [answer, respond] { respond(std::move(*answer)); });
    });

    // Checks of opened files still running, by the page's id (see open_project's "check"). Touched on the main
    // thread only: the check's completion and project_check both run there.
    struct pending_check {
        uint64_t order = 0;
        std::optional<ipc_response> verdict;
        std::optional<ipc_responder> waiting;
    };
    auto checks = std::make_shared<std::map<std::string, pending_check>>();
    auto next_order = std::make_shared<uint64_t>(0);

    router.add("open_project", [&os, safety, checks, next_order](ipc_request& request, ipc_responder respond) {
        auto args = json::arguments::parse(request.body);
        if (!args) return respond(ipc_response::error(400, args.error()));
        auto path = args.value().required_string("path");
        if (!path) return respond(ipc_response::error(400, path.error()));
        auto check = args.value().optional_string("check");
        if (!check) return respond(ipc_response::error(400, check.error()));
        auto answer = std::make_shared<ipc_response>();
        // With "check": the text is answered as soon as it is read and inflated, and the record is checked
        // while it travels to the page, which asks project_check for the outcome before installing it.
        auto later = std::make_shared<std::optional<std::string>>();
        if (check.value()) {
            if (check.value()->empty()) return respond(ipc_response::error(400, "\"check\" must not be empty"));
            // A page that never asked for its outcome leaves an entry behind: beyond a few, the oldest no one
            // waits for goes.
            if (checks->size() >= 16) {
                auto oldest = checks->end();
                for (auto it = checks->begin(); it != checks->end(); ++it)
                    if (!it->second.waiting && (oldest == checks->end() || it->second.order < oldest->second.order)) oldest = it;
                if (oldest != checks->end()) checks->erase(oldest);
            }
            (*checks)[*check.value()] = {++*next_order, std::nullopt, std::nullopt};
        }
        os.run_in_background(
            [answer, later, safety, path = path.value(), deferred = check.value().has_value()] {
                // The core's project reader, as reelquill-export uses it: the page installs only JSON it accepted.
                try {
                    auto loaded = core::load_project_path(path, [&](std::string_view bytes) {
                        safety->prints.remember(path, fingerprint_of(path, bytes));
                    });
                    if (!loaded) {
                        *answer = ipc_response::error(500, loaded.error());
                        return;
                    }
                    auto text = std::move(loaded).value();
                    const char* type = text.from_archive ? "application/json; charset=utf-8" : "text/plain; charset=utf-8";
                    if (deferred) {
                        // The page gets the text while this copy of it is checked.
                        *later = text.json;
                    } else {
                        auto file = core::read_project_text(std::move(text.json));
                        if (!file) {
                            *answer = ipc_response::error(500, file.error());
                            return;
                        }
                        text.json = std::move(std::move(file).value().json);
                    }
                    *answer = ipc_response{200, type, std::move(text.json)};
                } catch (const std::exception& error) {
                    *answer = ipc_response::error(500, "cannot read '" + path + "': " + error.what());
                }
            },
            [&os, answer, later, respond, checks, id = check.value().value_or("")] {
                respond(std::move(*answer));
                if (id.empty()) return;
                if (!*later) {
                    // Not read: the page has the reason in the answer and asks nothing more.
                    checks->erase(id);
                    return;
                }
                auto verdict = std::make_shared<ipc_response>();
                os.run_in_background(
                    [verdict, later] {
                        try {
                            auto file = core::read_project_text(std::move(**later));
                            *verdict = file ? ipc_response::null() : ipc_response::error(500, file.error());
                        } catch (const std::exception& error) {
                            *verdict = ipc_response::error(500, std::string("cannot check the project file: ") + error.what());
                        }
                        later->reset();
                    },
                    [verdict, checks, id] {
                        auto entry = checks->find(id);
                        if (entry == checks->end()) return;
                        if (entry->second.waiting) {
                            auto waiting = std::move(*entry->second.waiting);
                            checks->erase(entry);
                            waiting(std::move(*verdict));
                        } else {
                            entry->second.verdict = std::move(*verdict);
                        }
                    });
            });
    });

    // The outcome of the check of a file opened with {"check": id}: null once its record passed, else the
    // reason it is refused (500), as open_project gives it without "check"; 404 for an id it does not know.
    router.add("project_check", [checks](ipc_request& request, ipc_responder respond) {
        auto args = json::arguments::parse(request.body);
        if (!args) return respond(ipc_response::error(400, args.error()));
        auto id = args.value().required_string("id");
        if (!id) return respond(ipc_response::error(400, id.error()));
        auto entry = checks->find(id.value());
        if (entry == checks->end() || entry->second.waiting)
            return respond(ipc_response::error(404, "no check of an opened file is known by that id"));
        if (!entry->second.verdict) {
            entry->second.waiting = std::move(respond);
            return;
        }
        auto verdict = std::move(*entry->second.verdict);
        checks->erase(entry);
        respond(std::move(verdict));
    });

    // A Fountain or FDX file read into the stored script and its title page, for a new project.
    router.add("import_script", [&os](ipc_request& request, ipc_responder respond) {
        auto args = json::arguments::parse(request.body);
        if (!args) return respond(ipc_response::error(400, args.error()));
        auto path = args.value().required_string("path");
        if (!path) return respond(ipc_response::error(400, path.error()));
        auto format = core::script_format_of(path.value());
        if (!format) return respond(ipc_response::error(400, "'" + path.value() + "' is not a .fountain or .fdx file"));
        auto answer = std::make_shared<ipc_response>();
        os.run_in_background(
            [answer, path = path.value(), format = *format] {
                // Nothing may escape the worker thread: running out of memory is answered like any failure.
                try {
                    auto script = core::read_script_file(path, format);
                    if (!script) {
                        *answer = ipc_response::error(500, script.error());
                        return;
                    }
                    *answer = ipc_response::json("{\"name\":" + json::quote(core::file_stem(path)) +
                                                 ",\"document\":" + core::to_stored_json(script.value().document) +
                                                 ",\"titlePage\":" + core::title_page_json(script.value().title) + "}");
                } catch (const std::exception& error) {
                    *answer = ipc_response::error(500, "cannot read '" + path + "': " + error.what());
                }
            },
            [answer, respond] { respond(std::move(*answer)); });
    });
}

}  // namespace rq
