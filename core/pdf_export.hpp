#pragma once
// The PDF export: title page, script and lists laid out in the request's page layout (Classic or
// Standard), drawn and written to a sink.

#include <string>
#include <vector>

#include "byte_sink.hpp"
#include "export_request.hpp"
#include "result.hpp"

namespace rq::core {

struct pdf_export_report {
    int pages = 0;
    // "Failed to add image: <cause>" for each picture left out, then "No font for <script> text:
    // install <package>" for each script no installed font has.
    std::vector<std::string> warnings;
};

// The request is taken whole: the payload text behind its pictures is let go before the file is written.
result<pdf_export_report> export_pdf(export_request request, byte_sink& sink);

}  // namespace rq::core
