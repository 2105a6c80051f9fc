#include "project_commands.hpp"

#include <ctime>
#include <memory>

#include "file_service.hpp"
#include "interchange/script_files.hpp"
#include "script_json.hpp"
#include "json.hpp"
#include "project_archive.hpp"
#include "project_reader.hpp"
#include "save_safety.hpp"

namespace rq {

void register_project_commands(ipc_router& router, platform& os) {
    auto safety = std::make_shared<save_safety>(app_data_dir(os));
    register_save_safety_commands(router, os, safety);

    router.add("save_project", [&os, safety](ipc_request& request, ipc_responder respond) {
        auto path = request.query.find("path");
        if (path == request.query.end() || path->second.empty())
            return respond(ipc_response::error(400, "missing query parameter 'path'"));
        auto options = save_options_of(request.query);
        if (!options) return respond(ipc_response::error(400, options.error()));
        auto text = std::make_shared<std::string>(std::move(request.body));
        auto answer = std::make_shared<ipc_response>();
        os.run_in_background(
            [answer, text, safety, options = options.value(), target = path->second] {
                auto archive = core::write_project_archive(*text, std::time(nullptr));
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

    router.add("open_project", [&os, safety](ipc_request& request, ipc_responder respond) {
        auto args = json::arguments::parse(request.body);
        if (!args) return respond(ipc_response::error(400, args.error()));
        auto path = args.value().required_string("path");
        if (!path) return respond(ipc_response::error(400, path.error()));
        auto answer = std::make_shared<ipc_response>();
        os.run_in_background(
            [answer, safety, path = path.value()] {
                // The core's project reader, as reelquill-export uses it: the page gets only JSON it accepted.
                try {
                    auto file = core::read_project_path(path, [&](std::string_view bytes) {
                        safety->prints.remember(path, fingerprint_of(path, bytes));
                    });
                    if (!file) {
                        *answer = ipc_response::error(500, file.error());
                        return;
                    }
                    auto read = std::move(file).value();
                    *answer = read.from_archive
                                  ? ipc_response{200, "application/json; charset=utf-8", std::move(read.json)}
                                  : ipc_response::text(std::move(read.json));
                } catch (const std::exception& error) {
                    *answer = ipc_response::error(500, "cannot read '" + path + "': " + error.what());
                }
            },
            [answer, respond] { respond(std::move(*answer)); });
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
