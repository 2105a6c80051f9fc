#pragma once
// What an export needs from the project: the script, the title-page fields, the three lists and the
// choices of the export dialog.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "layout/page_options.hpp"
#include "script_document.hpp"

namespace rq::core {

struct export_options {
    bool title_page = false;
    bool script = true;
    bool characters = false;
    bool locations = false;
    bool props = false;
    bool credit_footer = false;  // the Standard layout's pages carry the credit only when asked (Classic always)
};

// One character, location or prop as the PDF lists it.
struct list_entry {
    std::string name;
    std::optional<std::string_view> photo;  // `photoDataUrl` when it is a text; it points into `storage`
    std::string description;
    std::string id = {};  // the record's "id"; empty when it has none (the breakdown links mentions by it)
};

// One event of the project's timeline, as the day-out-of-days report reads it.
struct timeline_event {
    std::string title;
    std::string time;
    std::string location;
    std::string notes;
};

struct export_request {
    std::string title;  // empty when empty or absent
    std::string author;
    std::string contact;
    std::string draft_date;  // the Standard title page prints it at the foot on the right
    // Title-page fields the interchange formats carry; the PDF and text exports do not print them.
    std::string credit;  // "Written by", ...
    std::string source;  // "Based on ..."
    std::string copyright;
    std::string title_notes;
    script_document script;
    export_options options;
    page_settings pages;  // a project file's "pageLayout", "paperSize" and "sceneNumbers" of its metadata
    std::vector<list_entry> characters;
    std::vector<list_entry> locations;
    std::vector<list_entry> props;
    std::vector<timeline_event> timeline;  // only the breakdown's reports read it
    // Keeps the text the photos point into; large pictures are not copied out of the parsed payload.
    std::shared_ptr<const void> storage;
};

}  // namespace rq::core
