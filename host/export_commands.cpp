/*
 * Registers the page's export, layout and breakdown-report commands on the router. Each handler
 * checks its query parameters on the calling thread and answers 400 at once when one is missing or
 * wrong. Otherwise it hands the request body to run_with_payload, which parses the export payload
 * and runs the chosen work on a background thread through `os`. File exports go through
 * write_file_atomic, so the target is replaced only when writing succeeds. A parse fault is
 * answered 400, a write or export fault 500, and a thrown std::exception 500 with a prefix naming
 * the command's task.
 */
#include "export_commands.hpp"

#include <algorithm>
#include <memory>

#include "breakdown/reports.hpp"
#include "breakdown/scene_model.hpp"
#include "export_payload.hpp"
#include "file_service.hpp"
#include "interchange/script_files.hpp"
#include "json.hpp"
#include "layout/standard_pages.hpp"
#include "layout/standard_text.hpp"
#include "pdf_export.hpp"
#include "plain_text_export.hpp"

namespace rq {
namespace {

using exporter = std::function<ipc_response(core::export_request, const std::string& path)>;

// The report is filled inside the sink callback, so it is read only after write_file_atomic
// succeeded; an export error returned there fails the whole write and is answered 500.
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

// Standard layout lays the script out into pages and prints those pages as text; any other layout
// prints the script directly, using only the auto_contd flag from the Standard settings.
ipc_response export_txt_to(core::export_request request, const std::string& path) {
    const bool standard = request.pages.layout == core::page_layout::standard;
    auto written = write_file_atomic(
        path, standard ? core::standard_plain_text(core::lay_out_standard(request.script, request.pages.standard))
                       : core::plain_text_export(request.script, request.pages.standard.auto_contd));
    return written ? ipc_response::null() : ipc_response::error(500, written.error());
}

// The payload's script and title page in Fountain or FDX.
exporter export_script_as(core::script_format format) {
    // The format is captured by value, so each returned exporter can be registered once and reused
    // for every request; success answers null.
    return [format](core::export_request request, const std::string& path) {
        auto written = write_file_atomic(path, core::write_script(core::interchange_of(request), format));
        return written ? ipc_response::null() : ipc_response::error(500, written.error());
    };
}

// {"pages": n, "firstLines": [{"block", "offset", "text"} or null]}: the Standard pages of the
// payload's script, and where each page's text begins (a continued cue counts; page numbers do not).
ipc_response layout_pages_of(const core::export_request& request) {
    const auto laid_out = core::lay_out_standard(request.script, request.pages.standard);
    std::string lines;
    for (const auto& page : laid_out.pages) {
        if (!lines.empty()) lines += ',';
        // Only lines with a non-negative block count, which is how page numbers are passed over; a
        // page with no such line gets null in its slot, so the array keeps one entry per page.
        auto first = std::find_if(page.lines.begin(), page.lines.end(),
                                  [](const core::page_line& line) { return line.block >= 0; });
        if (first == page.lines.end()) {
            lines += "null";
            continue;
        }
        lines += "{\"block\":" + std::to_string(first->block) + ",\"offset\":" + std::to_string(first->offset) +
                 ",\"text\":" + json::quote(first->text) + "}";
    }
    return ipc_response::json("{\"pages\":" + std::to_string(laid_out.pages.size()) + ",\"firstLines\":[" + lines +
                              "]}");
}

// Reads the payload and runs `work` on it off the main thread; answers exactly once.
void run_with_payload(platform& os, std::string body, ipc_responder respond, const char* failure,
                      std::function<ipc_response(core::export_request)> work) {
    // Body and answer live in shared pointers because the worker and the completion callback are
    // separate copyable callables that must share them; the worker fills `answer`, and the
    // completion callback given second to run_in_background moves it into `respond`.
    auto payload = std::make_shared<std::string>(std::move(body));
    auto answer = std::make_shared<ipc_response>();
    os.run_in_background(
        [answer, payload, failure, work = std::move(work)] {
            // Nothing may escape the worker thread: running out of memory is answered like any failure.
            try {
                // A payload that does not parse is answered 400 with the parser's message, and
                // `work` never runs.
                auto parsed = core::parse_export_payload(std::move(*payload));
                *answer = parsed ? work(std::move(parsed).value()) : ipc_response::error(400, parsed.error());
            } catch (const std::exception& error) {
                *answer = ipc_response::error(500, std::string(failure) + error.what());
            }
        },
        [answer, respond] { respond(std::move(*answer)); });
}

void add_export_command(ipc_router& router, platform& os, const char* name, exporter run) {
    router.add(name, [&os, run](ipc_request& request, ipc_responder respond) {
        // The path is checked before the body is touched: a missing or empty path answers 400 and
        // starts no background work.
        auto path = request.query.find("path");
        if (path == request.query.end() || path->second.empty())
            return respond(ipc_response::error(400, "missing query parameter 'path'"));
        run_with_payload(os, std::move(request.body), std::move(respond), "the export failed: ",
                         [run, target = path->second](core::export_request parsed) {
                             return run(std::move(parsed), target);
                         });
    });
}

// One breakdown report of the payload's script, as CSV or PDF.
ipc_response export_report_to(const core::export_request& request, const std::string& path, core::report_kind kind,
                              bool pdf) {
    const auto table = core::make_report(kind, core::build_scene_model(request), request);
    std::vector<std::string> warnings;
    // Only the PDF writer reports warnings, so a CSV export answers an empty warnings array;
    // either way the file is replaced only if the write succeeds.
    auto written = pdf ? write_file_atomic(path, [&](core::byte_sink& sink) {
        return core::write_report_pdf(table, request, sink, &warnings);
    })
                       : write_file_atomic(path, core::report_csv(table));
    return written ? ipc_response::json("{\"warnings\":" + json::string_array(warnings) + "}")
                   : ipc_response::error(500, written.error());
}

// A report's table as JSON, for the page to show: {"title", "columns": [text], "rows": [[text]]}.
std::string report_table_json(const core::report_table& table) {
    std::string rows = "[";
    // A comma goes before every row but the first, so a table with no rows gives "rows":[]; each
    // row is a JSON array of strings.
    for (std::size_t i = 0; i < table.rows.size(); ++i) rows += (i ? "," : "") + json::string_array(table.rows[i]);
    rows += "]";
    return "{\"title\":" + json::quote(table.title) + ",\"columns\":" + json::string_array(table.columns) +
           ",\"rows\":" + rows + "}";
}

}  // namespace

void register_export_commands(ipc_router& router, platform& os) {
    add_export_command(router, os, "export_pdf", export_pdf_to);
    add_export_command(router, os, "export_txt", export_txt_to);
    add_export_command(router, os, "export_fountain", export_script_as(core::script_format::fountain));
    add_export_command(router, os, "export_fdx", export_script_as(core::script_format::fdx));
    // layout_pages and scene_model read no query parameters; the body goes straight to the worker.
    router.add("layout_pages", [&os](ipc_request& request, ipc_responder respond) {
        run_with_payload(os, std::move(request.body), std::move(respond), "the layout failed: ",
                         [](core::export_request parsed) { return layout_pages_of(parsed); });
    });
    router.add("scene_model", [&os](ipc_request& request, ipc_responder respond) {
        run_with_payload(os, std::move(request.body), std::move(respond), "the scene model failed: ",
                         [](core::export_request parsed) {
                             return ipc_response::json(core::scene_model_json(core::build_scene_model(parsed)));
                         });
    });
    router.add("report_table", [&os](ipc_request& request, ipc_responder respond) {
        auto at = request.query.find("kind");
        // A missing kind is looked up as an empty string; any name report_kind_named rejects is
        // answered 400 before the body is parsed.
        const auto kind = core::report_kind_named(at == request.query.end() ? std::string() : at->second);
        if (!kind)
            return respond(ipc_response::error(
                400, "query parameter 'kind' must be scenes, cast, characters, props, locations or dood"));
        run_with_payload(os, std::move(request.body), std::move(respond), "the report failed: ",
                         [kind = *kind](core::export_request parsed) {
                             // The scene model is rebuilt from the payload on each request;
                             // nothing is kept between calls.
                             const auto table = core::make_report(kind, core::build_scene_model(parsed), parsed);
                             return ipc_response::json(report_table_json(table));
                         });
    });
    router.add("export_report", [&os](ipc_request& request, ipc_responder respond) {
        auto query = [&](const char* key) {
            auto at = request.query.find(key);
            return at == request.query.end() ? std::string() : at->second;
        };
        // Absent parameters read as empty strings, and they are checked in the order path, kind,
        // format, so only the first fault is reported.
        const std::string path = query("path"), format = query("format");
        const auto kind = core::report_kind_named(query("kind"));
        if (path.empty()) return respond(ipc_response::error(400, "missing query parameter 'path'"));
        if (!kind)
            return respond(ipc_response::error(
                400, "query parameter 'kind' must be scenes, cast, characters, props, locations or dood"));
        if (format != "csv" && format != "pdf")
            return respond(ipc_response::error(400, "query parameter 'format' must be csv or pdf"));
        run_with_payload(os, std::move(request.body), std::move(respond), "the report failed: ",
                         [path, kind = *kind, pdf = format == "pdf"](core::export_request parsed) {
                             return export_report_to(parsed, path, kind, pdf);
                         });
    });
}

}  // namespace rq
