#include "project_commands.hpp"

#include <ctime>
#include <memory>

#include "file_service.hpp"
#include "json.hpp"
#include "project_archive.hpp"

namespace rq {

void register_project_commands(ipc_router& router, platform& os) {
    router.add("save_project", [&os](ipc_request& request, ipc_responder respond) {
        auto path = request.query.find("path");
        if (path == request.query.end() || path->second.empty())
            return respond(ipc_response::error(400, "missing query parameter 'path'"));
        auto text = std::make_shared<std::string>(std::move(request.body));
        auto answer = std::make_shared<ipc_response>();
        os.run_in_background(
            [answer, text, target = path->second] {
                auto archive = core::write_project_archive(*text, std::time(nullptr));
                if (!archive) {
                    *answer = ipc_response::error(500, archive.error());
                    return;
                }
                auto written = write_file_atomic(target, archive.value());
                *answer = written ? ipc_response::null() : ipc_response::error(500, written.error());
            },
            [answer, respond] { respond(std::move(*answer)); });
    });

    router.add("open_project", [&os](ipc_request& request, ipc_responder respond) {
        auto args = json::arguments::parse(request.body);
        if (!args) return respond(ipc_response::error(400, args.error()));
        auto path = args.value().required_string("path");
        if (!path) return respond(ipc_response::error(400, path.error()));
        auto answer = std::make_shared<ipc_response>();
        os.run_in_background(
            [answer, path = path.value()] {
                auto bytes = read_file(path);
                if (!bytes) {
                    *answer = ipc_response::error(500, bytes.error());
                    return;
                }
                // Anything that is not a readable project archive goes back as text, for the
                // plain-JSON project files of older versions (and for the parser to refuse).
                auto entry = core::read_project_archive(bytes.value());
                *answer = entry ? ipc_response{200, "application/json; charset=utf-8", std::move(entry).value()}
                                : ipc_response::text(std::move(bytes).value());
            },
            [answer, respond] { respond(std::move(*answer)); });
    });
}

}  // namespace rq
