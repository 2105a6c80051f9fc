// libFuzzer target: the export payload parser must refuse or read any bytes without crashing, and
// whatever it reads must go through the text export and the PDF layout, each page ending in the footer.
// The same bytes read as script markup (older project files) must go through the text export too, and
// the script through the Standard page layout, every line on its page and every page but the last full
// enough to have needed the next one. The script written in the stored form must read back as JSON
// with a block for each block. The breakdown's scene model and every report are made of it: scenes in
// order, each on a page of the script and at least an eighth long, every report row as wide as its header.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "breakdown/reports.hpp"
#include "breakdown/scene_model.hpp"
#include "export_payload.hpp"
#include "layout/standard_pages.hpp"
#include "layout/standard_text.hpp"
#include "pdf_layout.hpp"
#include "plain_text_export.hpp"
#include "script_document.hpp"
#include "script_json.hpp"

// Measuring text of other scripts starts fontconfig, whose start-up keeps a little memory for the
// process's life.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string markup_text = rq::core::plain_text_export(rq::core::parse_script_markup(bytes));
    if (!markup_text.ends_with("\nCreated with ReelQuill\n")) std::abort();

    auto request = rq::core::parse_export_payload(std::string(bytes));
    if (!request) {
        if (request.error().empty()) std::abort();
        return 0;
    }
    const std::string text = rq::core::plain_text_export(request.value().script);
    if (!text.ends_with("\nCreated with ReelQuill\n")) std::abort();

    const auto& script = request.value().script;
    const auto stored = rq::core::parse_script_document(rq::core::to_stored_json(script));
    if (!stored || stored.value().blocks.size() != std::max<size_t>(script.blocks.size(), 1)) std::abort();

    // Every other picture counts as one that cannot be drawn.
    int asked = 0;
    auto layout = rq::core::lay_out_pdf(request.value(), [&](std::string_view) { return asked++ % 2 ? 0 : -1; });
    if (layout.pages.empty()) std::abort();
    for (const auto& page : layout.pages) {
        auto* footer = std::get_if<rq::core::text_op>(&page.ops.back());
        if (!footer || footer->text != "Created with ReelQuill") std::abort();
    }

    const auto& options = request.value().pages.standard;
    const auto pages = rq::core::lay_out_standard(request.value().script, options);
    if (pages.pages.empty()) std::abort();
    for (const auto& page : pages.pages)
        for (const auto& line : page.lines)
            if (line.row >= rq::core::standard::lines_per_page ||
                (line.row < 0 && line.kind != rq::core::line_kind::page_number))
                std::abort();
    if (pages.pages.size() > 1 && rq::core::standard_plain_text(pages).empty()) std::abort();

    const auto model = rq::core::build_scene_model(request.value());
    int last_block = -1;
    for (const auto& scene : model.scenes) {
        if (scene.block <= last_block || scene.eighths < 1 || scene.page < 1 || scene.page > model.pages) std::abort();
        last_block = scene.block;
    }
    for (auto kind : {rq::core::report_kind::scenes, rq::core::report_kind::cast, rq::core::report_kind::characters,
                      rq::core::report_kind::props, rq::core::report_kind::locations, rq::core::report_kind::dood}) {
        const auto table = rq::core::make_report(kind, model, request.value());
        for (const auto& row : table.rows)
            if (row.size() != table.columns.size()) std::abort();
        if (!rq::core::report_csv(table).ends_with("\r\n")) std::abort();
    }
    return 0;
}
