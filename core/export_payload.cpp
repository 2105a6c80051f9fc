#include "export_payload.hpp"

#include <simdjson.h>

namespace rq::core {
namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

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

result<bool> flag(const element& options, const char* key, bool fallback) {
    auto field = options[key];
    if (absent(field)) return fallback;
    bool value = false;
    if (field.get_bool().get(value) != simdjson::SUCCESS)
        return fail(quoted(std::string("options.") + key) + " must be true or false");
    return value;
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

// The three lists, read into the request.
result<unit> read_lists(const element& object, export_request& request) {
    for (auto [key, target] : {std::pair{"characters", &request.characters}, std::pair{"locations", &request.locations},
                               std::pair{"props", &request.props}}) {
        auto list = entries(object, key);
        if (!list) return fail(list.error());
        *target = std::move(list).value();
    }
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

result<export_request> parse_export_payload(std::string json) {
    auto parsed = parse(json, "export payload");
    if (!parsed) return fail(parsed.error());
    std::string().swap(json);
    auto [parser, root] = std::move(parsed).value();

    export_request request;
    request.storage = parser;
    for (auto [key, target] : {std::pair{"title", &request.title}, std::pair{"author", &request.author},
                               std::pair{"contact", &request.contact}}) {
        auto text = optional_string(root, key, key);
        if (!text) return fail(text.error());
        *target = std::move(text).value();
    }

    auto document = root["document"];
    if (!absent(document)) {
        const element node = document.value_unsafe();
        if (node.is_object()) {
            request.script = read_script_document(node);
        } else if (!node.is_string()) {
            return fail("\"document\" must be a script document, a string or null");
        }
    }

    auto options = root["options"];
    if (!absent(options)) {
        const element node = options.value_unsafe();
        if (!node.is_object()) return fail("\"options\" must be an object");
        struct {
            const char* key;
            bool* target;
            bool fallback;
        } flags[] = {{"includeTitlePage", &request.options.title_page, false},
                     {"includeScript", &request.options.script, true},
                     {"includeCharacters", &request.options.characters, false},
                     {"includeLocations", &request.options.locations, false},
                     {"includeProps", &request.options.props, false}};
        for (auto& f : flags) {
            auto value = flag(node, f.key, f.fallback);
            if (!value) return fail(value.error());
            *f.target = value.value();
        }
    }

    if (auto lists = read_lists(root, request); !lists) return fail(lists.error());
    return request;
}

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
        for (auto [key, target] : {std::pair{"title", &request.title}, std::pair{"author", &request.author},
                                   std::pair{"contact", &request.contact}}) {
            // An older file lends only its title.
            if (!whole && std::string_view(key) != "title") continue;
            auto text = optional_string(node, key, std::string("metadata.") + key);
            if (!text) return fail(text.error());
            *target = std::move(text).value();
        }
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
