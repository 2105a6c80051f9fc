/*
 * Builds an export_request from two sources: the interface's JSON payload, read strictly with
 * simdjson's on-demand parser, and a project file already parsed into a DOM tree, read leniently.
 * The payload reader fails on a field of the wrong type and names its path ("props[2].name" must
 * be a string). The project reader treats such a field as absent. Payload strings, photo data URLs
 * included, are taken as views into the payload text or the parser's buffer, so both sit in
 * storage that the request keeps. title_page_field maps the title-page keys to request fields for
 * both readers.
 */
#include "export_payload.hpp"

#include <simdjson.h>

#include "project_reader.hpp"

namespace rq::core {
namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// Wraps a field path in double quotes for error messages, e.g. "options.includeProps".
std::string quoted(const std::string& path) {
    return "\"" + path + "\"";
}

// Blank lines before a scene heading: 1 or 2; any other number, from a newer version, leaves the default.
int heading_spacing_or_default(double lines) { return lines == 1 || lines == 2 ? static_cast<int>(lines) : 2; }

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

}  // namespace

// ---- The payload, read on demand: the pictures' data URLs are left where they are in the text.

namespace {

namespace od = simdjson::ondemand;

// The payload text and the on-demand parser live together behind one shared_ptr, so string views
// into either stay valid for as long as request.storage holds it.
struct payload_storage {
    std::string json;
    od::parser parser;
};

// The message for any parse failure, as distinct from a well-formed value of the wrong type.
const char* invalid_payload = "the export payload is not valid JSON";

// A string value as a view: into the payload text itself when it has no escapes (data URLs never
// do), else unescaped into the parser's buffer. Both live as long as the storage.
simdjson::error_code string_view_of(od::value& value, std::string_view& out) {
    // raw_json_token can carry the whitespace that follows the value, so it is stripped before
    // checking for the closing quote.
    std::string_view token = value.raw_json_token();
    while (!token.empty() &&
           (token.back() == ' ' || token.back() == '\n' || token.back() == '\r' || token.back() == '\t'))
        token.remove_suffix(1);
    // A token such as "abc" becomes a view of abc with no copy. A token holding a backslash, such
    // as "a\"b", goes to get_string, which unescapes it into the parser's buffer.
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

// A failure to read the type is broken. null is confirmed with is_null, because on demand the type
// comes only from the value's first character.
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
    // The one place that turns a kind into a result: absent gives false, wanted gives true, and
    // the other two become errors.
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
    // null or absent gives an empty optional, so each caller chooses its own default with
    // value_or.
    auto there = present(value, od::json_type::string, path, "a string");
    if (!there) return fail(there.error());
    if (!there.value()) return std::optional<std::string_view>();
    std::string_view text;
    if (string_view_of(value, text)) return fail(invalid_payload);
    return std::optional<std::string_view>(text);
}

// true or false, or null (or absent: the caller's default); any other type is a fault named by `path`.
result<int> heading_spacing_field(od::value& value) {
    // Whatever the comment above says, this reads a number. null or absent gives 2, a non-number
    // fails naming headingSpacing, and a number other than 1 or 2 falls back to 2.
    auto there = present(value, od::json_type::number, "headingSpacing", "1 or 2");
    if (!there) return fail(there.error());
    if (!there.value()) return 2;
    double lines = 0;
    if (value.get_double().get(lines)) return fail(invalid_payload);
    return heading_spacing_or_default(lines);
}

// Same shape as string_field for booleans; the caller's value_or supplies the default for null.
result<std::optional<bool>> bool_field(od::value& value, const std::string& path) {
    auto there = present(value, od::json_type::boolean, path, "true or false");
    if (!there) return fail(there.error());
    if (!there.value()) return std::optional<bool>();
    bool flag = false;
    if (value.get_bool().get(flag)) return fail(invalid_payload);
    return std::optional<bool>(flag);
}

// null or absent gives an empty list. Each item must be an object, and its path, such as
// "characters[0]", names it in errors. Fields other than id, name, description and photoDataUrl
// are skipped.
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
            // A repeated key in an item overwrites the earlier one, since fields are read in
            // order.
            if (name == "id") {
                // Ids are the interface's strings; another type reads as no id rather than failing an export.
                std::string_view id;
                if (kind_of(field_value, od::json_type::string) == kind::wanted && !string_view_of(field_value, id))
                    entry.id = std::string(id);
            } else if (name == "name" || name == "description" || name == "photoDataUrl") {
                auto text = string_field(field_value, path + "." + std::string(name));
                if (!text) return fail(text.error());
                // photoDataUrl keeps null apart from text, while name and description read null as
                // "".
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

// The JSON text is moved in and kept, so the string views taken while reading stay valid inside
// the returned request.
result<export_request> parse_export_payload(std::string json) {
    auto storage = std::make_shared<payload_storage>();
    storage->json = std::move(json);
    // simdjson needs SIMDJSON_PADDING spare bytes past the end. Reserving capacity provides them
    // without copying the text, and capacity is what padded_string_view is given.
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

    // Keys may come in any order, a repeated key overwrites the earlier one, and values of unknown
    // keys are skipped by the iterator.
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
                // The object's raw text is handed to parse_script_document. Any failure there is
                // reported as invalid JSON.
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
                // Option names not in this table are skipped without reading their values.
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
                // A null or unknown name gives classic or letter, not the value set by an earlier
                // key.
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
            // A null autoContd means on, matching the project reader, where only an explicit false
            // turns it off.
            request.pages.standard.auto_contd = flag.value().value_or(true);
        } else if (key == "timeline") {
            // Read as a tree: the events are small and only the reports need them.
            od::json_type type;
            if (value.type().get(type)) return fail(invalid_payload);
            if (type == od::json_type::array) {
                od::array array;
                std::string_view text;
                if (value.get_array().get(array) || array.raw_json().get(text)) return fail(invalid_payload);
                // The array's raw text is parsed again into a DOM tree with a local parser.
                // timeline_of copies what it keeps, so the parser can go at the end of this block.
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
    // Moved in only after every view has been taken, so the request owns the text those views
    // point into.
    request.storage = std::move(storage);
    return request;
}

namespace {

// A project's fields as the interface's exports read them: a value of another type than expected reads as
// absent, so every file that opens in the application exports.
std::string text_of(const element& object, std::string_view key) {
    element value;
    std::string_view text;
    if (last_field(object, key, value) && value.get_string().get(text) == simdjson::SUCCESS) return std::string(text);
    return {};
}

// is_true and is_false both give false for a missing or non-boolean value, so "not false" reads an
// absent flag as on.
bool is_true(const element& object, std::string_view key) {
    element value;
    return last_field(object, key, value) && value.is_bool() && value.get_bool().value_unsafe();
}

bool is_false(const element& object, std::string_view key) {
    element value;
    return last_field(object, key, value) && value.is_bool() && !value.get_bool().value_unsafe();
}

// Any pageLayout other than "standard" means classic, and any paperSize other than "a4" means
// letter. Only a headingSpacing of exactly 1 gives 1, so 2, 3 or "1" all give 2.
void read_page_settings(const element& metadata, page_settings& pages) {
    pages.layout = text_of(metadata, "pageLayout") == "standard" ? page_layout::standard : page_layout::classic;
    pages.standard.paper = text_of(metadata, "paperSize") == "a4" ? paper_size::a4 : paper_size::letter;
    pages.standard.scene_numbers = is_true(metadata, "sceneNumbers");
    element spacing;
    double lines = 0;
    pages.standard.blank_lines_before_heading =
        last_field(metadata, "headingSpacing", spacing) && spacing.get_double().get(lines) == simdjson::SUCCESS &&
                lines == 1
            ? 1
            : 2;
    pages.standard.auto_contd = !is_false(metadata, "autoContd");
}

// A missing key or a non-array value gives an empty list. Items that are neither objects nor
// arrays are skipped, and missing fields read as "".
std::vector<list_entry> records_of(const element& root, std::string_view key) {
    std::vector<list_entry> list;
    element value;
    simdjson::dom::array items;
    if (!last_field(root, key, value) || value.get_array().get(items) != simdjson::SUCCESS) return list;
    for (element item : items) {
        if (!item.is_object() && !item.is_array()) continue;
        list_entry entry;
        entry.id = text_of(item, "id");
        entry.name = text_of(item, "name");
        entry.description = text_of(item, "description");
        element photo;
        std::string_view url;
        if (last_field(item, "photoDataUrl", photo) && photo.get_string().get(url) == simdjson::SUCCESS) entry.photo = url;
        list.push_back(std::move(entry));
    }
    return list;
}

}  // namespace

// request.storage shares the parsed tree, so the project's data stays alive with the request. The
// command-line options are used as given, never from the file.
export_request read_project_for_export(const project_file& file, export_options options) {
    const element& root = project_root(*file.parsed);
    export_request request;
    request.storage = file.parsed;
    request.options = options;

    // Only a whole project supplies the other title-page fields, the page settings, the records
    // and the timeline. Any other kind gives only a title and a script.
    const bool whole = file.kind == project_kind::whole;
    element metadata;
    if (last_field(root, "metadata", metadata)) {
        for (const char* key :
             {"title", "author", "contact", "draftDate", "credit", "source", "copyright", "titleNotes"}) {
            // An older file lends only its title.
            if (!whole && std::string_view(key) != "title") continue;
            *title_page_field(request, key) = text_of(metadata, key);
        }
        if (whole) read_page_settings(metadata, request.pages);
    }

    // The script: a document, or markup text read with the editor's rules; anything else is no script.
    element script;
    std::string_view markup;
    // The script's key depends on the kind of file: scriptContent for a whole project, content
    // otherwise. A value that is neither an object nor a string leaves the request with no script.
    if (last_field(root, whole ? "scriptContent" : "content", script)) {
        if (script.is_object()) {
            request.script = read_script_document(script);
        } else if (script.get_string().get(markup) == simdjson::SUCCESS) {
            request.script = parse_script_markup(markup);
        }
    }

    if (whole) {
        request.characters = records_of(root, "characters");
        request.locations = records_of(root, "locations");
        request.props = records_of(root, "props");
        element timeline;
        if (last_field(root, "timeline", timeline)) request.timeline = timeline_of(timeline);
    }
    return request;
}

// Parses the text first; a file that fails to read is returned as that error.
result<export_request> read_project_for_export(std::string json, export_options options) {
    auto file = read_project_text(std::move(json));
    if (!file) return fail(file.error());
    return read_project_for_export(file.value(), options);
}

}  // namespace rq::core
