#include "export_commands.hpp"

#include <memory>

#include "export_payload.hpp"
#include "file_service.hpp"
#include "json.hpp"
#include "pdf_export.hpp"
#include "plain_text_export.hpp"

namespace rq {
namespace {

using exporter = std::function<ipc_response(core::export_request, const std::string& path)>;

ipc_response export_pdf_to(core::export_request request, const std::string& path) {
    core::pdf_export_report report;
    auto written = write_file_atomic(path, [&](core::byte_sink& sink) -> result<unit> {
        auto exported = core::export_pdf(std::move(request), sink);
        if (!exported) return fail(exported.error());
        report = std::move(exported).value();
        return unit{};
    });
    if (!written) return ipc_response::error(500, written.error());
    return ipc_response::json("{\"pages\":" + std::to_string(report.pages) +
                              ",\"warnings\":" + json::string_array(report.warnings) + "}");
}

ipc_response export_txt_to(core::export_request request, const std::string& path) {
    auto written = write_file_atomic(path, core::plain_text_export(request.script));
    return written ? ipc_response::null() : ipc_response::error(500, written.error());
}

void add_export_command(ipc_router& router, platform& os, const char* name, exporter run) {
    router.add(name, [&os, run](ipc_request& request, ipc_responder respond) {
        auto path = request.query.find("path");
        if (path == request.query.end() || path->second.empty())
            return respond(ipc_response::error(400, "missing query parameter 'path'"));
        auto payload = std::make_shared<std::string>(std::move(request.body));
        auto answer = std::make_shared<ipc_response>();
        os.run_in_background(
            [answer, payload, run, target = path->second] {
                // Nothing may escape the worker thread: running out of memory is answered like any failure.
                try {
                    auto parsed = core::parse_export_payload(std::move(*payload));
                    *answer =
                        parsed ? run(std::move(parsed).value(), target) : ipc_response::error(400, parsed.error());
                } catch (const std::exception& error) {
                    *answer = ipc_response::error(500, std::string("the export failed: ") + error.what());
                }
            },
            [answer, respond] { respond(std::move(*answer)); });
    });
}

}  // namespace

void register_export_commands(ipc_router& router, platform& os) {
    add_export_command(router, os, "export_pdf", export_pdf_to);
    add_export_command(router, os, "export_txt", export_txt_to);
}

}  // namespace rq
