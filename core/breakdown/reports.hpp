#pragma once
// The breakdown's reports: tables built from the scene model, written as CSV or as PDF pages.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "breakdown/scene_model.hpp"
#include "byte_sink.hpp"
#include "export_request.hpp"
#include "result.hpp"

namespace rq::core {

enum class report_kind {
    scenes,      // the scene list
    cast,        // cast by scene
    characters,  // scenes by character, with totals
    props,       // props by scene
    locations,   // locations with their scenes, INT/EXT and day/night counts
    dood,        // day out of days: characters against the timeline's events
};

// "scenes", "cast", "characters", "props", "locations", "dood".
std::optional<report_kind> report_kind_named(std::string_view name);

struct report_table {
    std::string title;
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows = {};  // each as wide as `columns`
};

report_table make_report(report_kind kind, const scene_model& model, const export_request& request);

// RFC 4180: CRLF after every record, fields holding a comma, quote or line break quoted with quotes doubled.
std::string report_csv(const report_table& table);

// The table on pages of the paper the request's page layout prints on (Classic: A4), its header repeated.
// `warnings` gets the canvas's ("No font for Tamil text: install fonts-noto-core"), as the script's PDF.
result<unit> write_report_pdf(const report_table& table, const export_request& request, byte_sink& sink,
                              std::vector<std::string>* warnings = nullptr);

// The scene numbers an event's text names: "Sc. 12", "scene 4A", "Scenes 3, 5 and 7-9", "#12".
std::vector<std::string> scene_numbers_named(std::string_view text);

}  // namespace rq::core
