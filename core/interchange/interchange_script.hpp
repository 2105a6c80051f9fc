#pragma once
// A script as the interchange formats carry it: the element list and the title page.

#include <string>

#include "script_document.hpp"

namespace rq::core {

// The title page's fields; an empty field is absent. Multi-line values keep their "\n".
struct title_page {
    std::string title;
    std::string credit;  // "Written by", "Screenplay by", ...
    std::string author;
    std::string source;  // "Based on the novel by ..."
    std::string draft_date;
    std::string contact;
    std::string copyright;
    std::string notes;

    bool operator==(const title_page&) const = default;
};

struct interchange_script {
    title_page title;
    script_document document;
};

}  // namespace rq::core
