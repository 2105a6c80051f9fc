#include "export_payload.hpp"

#include <simdjson.h>

namespace rq::core {
namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

std::string quoted(const std::string& path) {
    return "\"" + path + "\"";
}

bool absent(const simdjson::simdjson_result<element>& field) {
    return field.error() != simdjson::SUCCESS || field.value_unsafe().is_null();
}

result<std::string> optional_string(const element& object, const char* key, const std::string& path) {
    auto field = object[key];
    if (absent(field)) return std::string();
    std::string_view text;
    if (field.get_string().get(text) != simdjson::SUCCESS) return fail(quoted(path) + " must be a string");
    return std::string(text);
}

result<std::optional<bool>> optional_bool(const element& object, const char* key, const std::string& path) {
    auto field = object[key];
    if (absent(field)) return std::optional<bool>();
    bool flag = false;
    if (field.get_bool().get(flag) != simdjson::SUCCESS) return fail(quoted(path) + " must be true or false");
    return std::optional<bool>(flag);
}

// Blank lines before a scene heading: 1 or 2; any other number, from a newer version, leaves the default.
int heading_spacing_or_default(double lines) { return lines == 1 || lines == 2 ? static_cast<int>(lines) : 2; }

result<int> optional_heading_spacing(const element& object, const std::string& path) {
    auto field = object["headingSpacing"];
    if (absent(field)) return 2;
    double lines = 0;
    if (field.get_double().get(lines) != simdjson::SUCCESS) return fail(quoted(path) + " must be 1 or 2");
    return heading_spacing_or_default(lines);
}

result<std::vector<list_entry>> entries(const element& object, const char* key) {
    std::vector<list_entry> list;
    auto field = object[key];
    if (absent(field)) return list;
    simdjson::dom::array items;
    if (field.get_array().get(items) != simdjson::SUCCESS) return fail(quoted(key) + " must be a list");
    size_t index = 0;
    for (element item : items) {
        const std::string path = std::string(key) + "[" + std::to_string(index++) + "]";
        if (!item.is_object()) return fail(quoted(path) + " must be an object");
        list_entry entry;
        std::string_view id;
        if (item["id"].get_string().get(id) == simdjson::SUCCESS) entry.id = std::string(id);
        auto name = optional_string(item, "name", path + ".name");
        if (!name) return fail(name.error());
        entry.name = std::move(name).value();
        auto description = optional_string(item, "description", path + ".description");
        if (!description) return fail(description.error());
        entry.description = std::move(description).value();
        auto photo = item["photoDataUrl"];
        if (!absent(photo)) {
            std::string_view url;
            if (photo.get_string().get(url) != simdjson::SUCCESS)
                return fail(quoted(path + ".photoDataUrl") + " must be a string");
            entry.photo = url;
        }
        list.push_back(std::move(entry));
    }
    return list;
}

// The timeline's events in order; fields that are not text read as empty (the reports only show them).
std::vector<timeline_event> timeline_of(const element& list) {
    std::vector<timeline_event> events;
    simdjson::dom::array items;
    if (list.get_array().get(items) != simdjson::SUCCESS) return events;
    for (element item : items) {
        if (!item.is_object()) continue;
        auto text = [&](const char* key) {
            std::string_view value;
            return item[key].get_string().get(value) == simdjson::SUCCESS ? std::string(value) : std::string();
        };
        events.push_back({text("title"), text("time"), text("location"), text("notes")});
    }
    return events;
}

// The three lists, read into the request.
result<unit> read_lists(const element& object, export_request& request) {
    for (auto [key, target] : {std::pair{"characters", &request.characters}, std::pair{"locations", &request.locations},
                               std::pair{"props", &request.props}}) {
        auto list = entries(object, key);
        if (!list) return fail(list.error());
        *target = std::move(list).value();
    }
    element timeline;
    if (object["timeline"].get(timeline) == simdjson::SUCCESS) request.timeline = timeline_of(timeline);
    return unit{};
}

// Parses `json` in place (padded, not copied) and keeps the parser alive for the views into it.
result<std::pair<std::shared_ptr<simdjson::dom::parser>, element>> parse(std::string& json, const char* what) {
    json.reserve(json.size() + simdjson::SIMDJSON_PADDING);
    auto parser = std::make_shared<simdjson::dom::parser>();
    element root;
    if (parser->parse(json.data(), json.size(), false).get(root) != simdjson::SUCCESS)
        return fail(std::string("the ") + what + " is not valid JSON");
    if (!root.is_object()) return fail(std::string("the ") + what + " must be a JSON object");
    return std::pair{std::move(parser), root};
}

}  // namespace

// ---- The payload, read on demand: the pictures' data URLs are left where they are in the text.

namespace {

namespace od = simdjson::ondemand;

struct payload_storage {
    std::string json;
    od::parser parser;
};

const char* invalid_payload = "the export payload is not valid JSON";

// A string value as a view: into the payload text itself when it has no escapes (data URLs never
// do), else unescaped into the parser's buffer. Both live as long as the storage.
simdjson::error_code string_view_of(od::value& value, std::string_view& out) {
    std::string_view token = value.raw_json_token();
    while (!token.empty() &&
           (token.back() == ' ' || token.back() == '\n' || token.back() == '\r' || token.back() == '\t'))
        token.remove_suffix(1);
    if (token.size() >= 2 && token.front() == '"' && token.back() == '"' &&
        token.find('\\') == std::string_view::npos) {
        // The parser checked the whole text's UTF-8 before reading any value.
        out = token.substr(1, token.size() - 2);
        return simdjson::SUCCESS;
    }
    return value.get_string().get(out);
}

// null counts as absent; any other type than `wanted` is the caller's fault to name.
enum class kind { absent, wanted, wrong, broken };

kind kind_of(od::value& value, od::json_type wanted) {
    od::json_type type;
    if (value.type().get(type)) return kind::broken;
    if (type == od::json_type::null) {
        bool is_null = false;
        return value.is_null().get(is_null) || !is_null ? kind::broken : kind::absent;
    }
    return type == wanted ? kind::wanted : kind::wrong;
}

// Whether a value of the wanted type is there (not for null); another type is a fault named by `path`.
result<bool> present(od::value& value, od::json_type wanted, const std::string& path, const char* must_be) {
    switch (kind_of(value, wanted)) {
        case kind::absent:
            return false;
        case kind::wrong:
            return fail(quoted(path) + " must be " + must_be);
        case kind::broken:
            return fail(invalid_payload);
        case kind::wanted:
            break;
    }
    return true;
}

// A string or null (or absent: the caller's default); any other type is a fault named by `path`.
result<std::optional<std::string_view>> string_field(od::value& value, const std::string& path) {
    auto there = present(value, od::json_type::string, path, "a string");
    if (!there) return fail(there.error());
    if (!there.value()) return std::optional<std::string_view>();
    std::string_view text;
    if (string_view_of(value, text)) return fail(invalid_payload);
    return std::optional<std::string_view>(text);
}

// true or false, or null (or absent: the caller's default); any other type is a fault named by `path`.
result<int> heading_spacing_field(od::value& value) {
    auto there = present(value, od::json_type::number, "headingSpacing", "1 or 2");
    if (!there) return fail(there.error());
    if (!there.value()) return 2;
    double lines = 0;
    if (value.get_double().get(lines)) return fail(invalid_payload);
    return heading_spacing_or_default(lines);
}

result<std::optional<bool>> bool_field(od::value& value, const std::string& path) {
    auto there = present(value, od::json_type::boolean, path, "true or false");
    if (!there) return fail(there.error());
    if (!there.value()) return std::optional<bool>();
    bool flag = false;
    if (value.get_bool().get(flag)) return fail(invalid_payload);
    return std::optional<bool>(flag);
}

result<std::vector<list_entry>> entry_list(od::value& value, const std::string& key) {
    std::vector<list_entry> list;
    switch (kind_of(value, od::json_type::array)) {
        case kind::absent:
            return list;
        case kind::wrong:
            return fail(quoted(key) + " must be a list");
        case kind::broken:
            return fail(invalid_payload);
        case kind::wanted:
            break;
    }
    od::array items;
    if (value.get_array().get(items)) return fail(invalid_payload);
    size_t index = 0;
    for (auto item_result : items) {
        od::value item;
        if (std::move(item_result).get(item)) return fail(invalid_payload);
        const std::string path = key + "[" + std::to_string(index++) + "]";
        auto item_kind = kind_of(item, od::json_type::object);
        if (item_kind == kind::broken) return fail(invalid_payload);
        if (item_kind != kind::wanted) return fail(quoted(path) + " must be an object");
        od::object fields;
        if (item.get_object().get(fields)) return fail(invalid_payload);
        list_entry entry;
        for (auto field_result : fields) {
            od::field field;
            std::string_view name;
            if (std::move(field_result).get(field) || field.unescaped_key().get(name)) return fail(invalid_payload);
            od::value field_value = field.value();
            if (name == "id") {
                // Ids are the interface's strings; another type reads as no id rather than failing an export.
                std::string_view id;
                if (kind_of(field_value, od::json_type::string) == kind::wanted && !string_view_of(field_value, id))
                    entry.id = std::string(id);
            } else if (name == "name" || name == "description" || name == "photoDataUrl") {
                auto text = string_field(field_value, path + "." + std::string(name));
                if (!text) return fail(text.error());
                if (name == "photoDataUrl") {
                    entry.photo = text.value();
                } else {
                    (name == "name" ? entry.name : entry.description) = std::string(text.value().value_or(""));
                }
            }
        }
        list.push_back(std::move(entry));
    }
    return list;
}

// The request's field for a title-page key of the payload or of a project's metadata; null for other keys.
std::string* title_page_field(export_request& request, std::string_view key) {
    return key == "title"        ? &request.title
           : key == "author"     ? &request.author
           : key == "contact"    ? &request.contact
           : key == "draftDate"  ? &request.draft_date
           : key == "credit"     ? &request.credit
           : key == "source"     ? &request.source
           : key == "copyright"  ? &request.copyright
           : key == "titleNotes" ? &request.title_notes
                                 : nullptr;
}

}  // namespace

result<export_request> parse_export_payload(std::string json) {
    auto storage = std::make_shared<payload_storage>();
    storage->json = std::move(json);
    storage->json.reserve(storage->json.size() + simdjson::SIMDJSON_PADDING);

    export_request request;
    od::document document;
    if (storage->parser
            .iterate(simdjson::padded_string_view(storage->json.data(), storage->json.size(), storage->json.capacity()))
            .get(document))
        return fail(invalid_payload);
    od::json_type root_type;
    if (document.type().get(root_type)) return fail(invalid_payload);
    if (root_type != od::json_type::object) return fail("the export payload must be a JSON object");
    od::object root;
    if (document.get_object().get(root)) return fail(invalid_payload);

    for (auto field_result : root) {
        od::field field;
        std::string_view key;
        if (std::move(field_result).get(field) || field.unescaped_key().get(key)) return fail(invalid_payload);
        od::value value = field.value();
        if (std::string* field = title_page_field(request, key)) {
            auto text = string_field(value, std::string(key));
            if (!text) return fail(text.error());
            *field = std::string(text.value().value_or(""));
        } else if (key == "document") {
            od::json_type type;
            if (value.type().get(type)) return fail(invalid_payload);
            if (type == od::json_type::object) {
                // The script is small next to the pictures: it is read as a whole tree.
                od::object object;
                std::string_view text;
                if (value.get_object().get(object) || object.raw_json().get(text)) return fail(invalid_payload);
                auto script = parse_script_document(text);
                if (!script) return fail(invalid_payload);
                request.script = std::move(script).value();
            } else if (type == od::json_type::null || type == od::json_type::string) {
                // Markup text has no block list: no script is printed from it.
                bool is_null = false;
                std::string_view ignored;
                if (type == od::json_type::null ? value.is_null().get(is_null) || !is_null
                                                : value.get_string().get(ignored) != 0)
                    return fail(invalid_payload);
            } else {
                return fail("\"document\" must be a script document, a string or null");
            }
        } else if (key == "options") {
            switch (kind_of(value, od::json_type::object)) {
                case kind::absent:
                    continue;
                case kind::wrong:
                    return fail("\"options\" must be an object");
                case kind::broken:
                    return fail(invalid_payload);
                case kind::wanted:
                    break;
            }
            od::object options;
            if (value.get_object().get(options)) return fail(invalid_payload);
            for (auto option_result : options) {
                od::field option;
                std::string_view name;
                if (std::move(option_result).get(option) || option.unescaped_key().get(name))
                    return fail(invalid_payload);
                bool* target = name == "includeTitlePage"    ? &request.options.title_page
                               : name == "includeScript"     ? &request.options.script
                               : name == "includeCharacters" ? &request.options.characters
                               : name == "includeLocations"  ? &request.options.locations
                               : name == "includeProps"      ? &request.options.props
                               : name == "includeCreditFooter" ? &request.options.credit_footer
                                                             : nullptr;
                if (!target) continue;
                od::value flag_value = option.value();
                auto flag = bool_field(flag_value, "options." + std::string(name));
                if (!flag) return fail(flag.error());
                *target = flag.value().value_or(target == &request.options.script);
            }
        } else if (key == "pageLayout" || key == "paperSize") {
            // A name this version does not know leaves the default, as in a project file.
            auto text = string_field(value, std::string(key));
            if (!text) return fail(text.error());
            const std::string_view name = text.value().value_or("");
            if (key == "pageLayout") {
                request.pages.layout = page_layout_named(name).value_or(page_layout::classic);
            } else {
                request.pages.standard.paper = paper_size_named(name).value_or(paper_size::letter);
            }
        } else if (key == "sceneNumbers") {
            auto flag = bool_field(value, "sceneNumbers");
            if (!flag) return fail(flag.error());
            request.pages.standard.scene_numbers = flag.value().value_or(false);
        } else if (key == "headingSpacing") {
            auto lines = heading_spacing_field(value);
            if (!lines) return fail(lines.error());
            request.pages.standard.blank_lines_before_heading = lines.value();
        } else if (key == "autoContd") {
            auto flag = bool_field(value, "autoContd");
            if (!flag) return fail(flag.error());
            request.pages.standard.auto_contd = flag.value().value_or(true);
        } else if (key == "timeline") {
            // Read as a tree: the events are small and only the reports need them.
            od::json_type type;
            if (value.type().get(type)) return fail(invalid_payload);
            if (type == od::json_type::array) {
                od::array array;
                std::string_view text;
                if (value.get_array().get(array) || array.raw_json().get(text)) return fail(invalid_payload);
                simdjson::dom::parser parser;
                element events;
                if (parser.parse(simdjson::padded_string(text)).get(events) != simdjson::SUCCESS)
                    return fail(invalid_payload);
                request.timeline = timeline_of(events);
            } else if (type != od::json_type::null) {
                return fail("\"timeline\" must be a list");
            }
        } else if (key == "characters" || key == "locations" || key == "props") {
            auto list = entry_list(value, std::string(key));
            if (!list) return fail(list.error());
            (key == "characters"  ? request.characters
             : key == "locations" ? request.locations
                                  : request.props) = std::move(list).value();
        }
    }
    // Anything after the root object makes it no JSON text.
    if (document.current_location().error() != simdjson::OUT_OF_BOUNDS) return fail(invalid_payload);
    request.storage = std::move(storage);
    return request;
}

namespace {

// The project's page layout, paper and scene numbers; a name this version does not know leaves the default, so a file
// from a newer version still exports.
result<unit> read_page_settings(const element& metadata, page_settings& pages) {
    auto layout = optional_string(metadata, "pageLayout", "metadata.pageLayout");
    if (!layout) return fail(layout.error());
    auto paper = optional_string(metadata, "paperSize", "metadata.paperSize");
    if (!paper) return fail(paper.error());
    pages.layout = page_layout_named(layout.value()).value_or(page_layout::classic);
    pages.standard.paper = paper_size_named(paper.value()).value_or(paper_size::letter);
    auto scene_numbers = optional_bool(metadata, "sceneNumbers", "metadata.sceneNumbers");
    if (!scene_numbers) return fail(scene_numbers.error());
    pages.standard.scene_numbers = scene_numbers.value().value_or(false);
    auto spacing = optional_heading_spacing(metadata, "metadata.headingSpacing");
    if (!spacing) return fail(spacing.error());
    pages.standard.blank_lines_before_heading = spacing.value();
    auto auto_contd = optional_bool(metadata, "autoContd", "metadata.autoContd");
    if (!auto_contd) return fail(auto_contd.error());
    pages.standard.auto_contd = auto_contd.value().value_or(true);
    return unit{};
}

}  // namespace

result<export_request> read_project_for_export(std::string json, export_options options) {
    auto parsed = parse(json, "project file");
    if (!parsed) return fail(parsed.error());
    auto [parser, root] = std::move(parsed).value();

    export_request request;
    request.storage = parser;
    request.options = options;

    int64_t version = 0;
    const bool whole = root["version"].get_int64().get(version) == simdjson::SUCCESS && version == 2;
    auto metadata = root["metadata"];
    if (!absent(metadata)) {
        const element node = metadata.value_unsafe();
        if (!node.is_object()) return fail("\"metadata\" must be an object");
        for (const char* key :
             {"title", "author", "contact", "draftDate", "credit", "source", "copyright", "titleNotes"}) {
            // An older file lends only its title.
            if (!whole && std::string_view(key) != "title") continue;
            auto text = optional_string(node, key, std::string("metadata.") + key);
            if (!text) return fail(text.error());
            *title_page_field(request, key) = std::move(text).value();
        }
        if (whole)
            if (auto pages = read_page_settings(node, request.pages); !pages) return fail(pages.error());
    }

    const char* script_key = whole ? "scriptContent" : "content";
    auto script = root[script_key];
    if (!absent(script)) {
        const element node = script.value_unsafe();
        std::string_view markup;
        if (node.is_object()) {
            request.script = read_script_document(node);
        } else if (node.get_string().get(markup) == simdjson::SUCCESS) {
            request.script = parse_script_markup(markup);
        } else {
            return fail(quoted(script_key) + " must be a script document, a string or null");
        }
    }

    if (whole)
        if (auto lists = read_lists(root, request); !lists) return fail(lists.error());
    // The parser copied every string it kept; the text itself is not needed any more.
    std::string().swap(json);
    return request;
}

}  // namespace rq::core
