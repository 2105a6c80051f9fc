/*
 * Writes JSON strings and arrays by hand and reads call arguments with simdjson's DOM parser.
 * parse keeps the parser and the top-level object together in one heap state, because DOM elements
 * are valid only while their parser lives. Each accessor looks up one key in that object: absent
 * or null takes the default case, and a wrong type becomes an error message naming the argument.
 */
#include "json.hpp"

#include <simdjson.h>

#include <cstdio>

namespace rq::json {

std::string quote(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                    out += escaped;
                } else {
                    out.push_back(static_cast<char>(c));
                }
        }
    }
    out.push_back('"');
    return out;
}

std::string string_array(const std::vector<std::string>& items) {
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) out.push_back(',');
        out += quote(items[i]);
    }
    out.push_back(']');
    return out;
}

struct arguments::state {
    simdjson::dom::parser parser;
    simdjson::dom::object object;
};

arguments::arguments(std::unique_ptr<state> s) : m_state(std::move(s)) {}
arguments::~arguments() = default;
arguments::arguments(arguments&&) noexcept = default;

result<arguments> arguments::parse(std::string_view body) {
    auto s = std::make_unique<state>();
    // simdjson needs padded input, so the body is copied into a padded_string; an empty body is
    // parsed as {}.
    simdjson::padded_string padded(body.empty() ? std::string_view("{}") : body);
    simdjson::dom::element root;
    if (s->parser.parse(padded).get(root) != simdjson::SUCCESS) return fail("arguments are not valid JSON");
    // Valid JSON that is not an object, such as [] or 3, fails here.
    if (root.get_object().get(s->object) != simdjson::SUCCESS) return fail("arguments must be a JSON object");
    return arguments(std::move(s));
}

result<std::string> arguments::required_string(const char* name) const {
    auto field = optional_string(name);
    if (!field) return fail(field.error());
    // An absent field and a null field are both reported as missing.
    if (!field.value()) return fail(std::string("missing string argument '") + name + "'");
    return *field.value();
}

result<std::optional<std::string>> arguments::optional_string(const char* name) const {
    simdjson::dom::element value;
    // A failed at_key means the key is absent. An explicit null is treated the same way, so
    // {"x":null} gives an empty optional.
    if (m_state->object.at_key(name).get(value) != simdjson::SUCCESS || value.is_null())
        return std::optional<std::string>{};
    std::string_view text;
    if (value.get_string().get(text) != simdjson::SUCCESS)
        return fail(std::string("argument '") + name + "' must be a string");
    return std::optional<std::string>{std::string(text)};
}

result<bool> arguments::optional_bool(const char* name, bool fallback) const {
    simdjson::dom::element value;
    if (m_state->object.at_key(name).get(value) != simdjson::SUCCESS || value.is_null()) return fallback;
    bool flag = false;
    if (value.get_bool().get(flag) != simdjson::SUCCESS)
        return fail(std::string("argument '") + name + "' must be true or false");
    return flag;
}

// Checks presence first so that absence is an error, then reuses optional_bool for the type check.
// Its false fallback is never returned, because the key exists by then.
result<bool> arguments::required_bool(const char* name) const {
    simdjson::dom::element value;
    if (m_state->object.at_key(name).get(value) != simdjson::SUCCESS || value.is_null())
        return fail(std::string("missing boolean argument '") + name + "'");
    return optional_bool(name, false);
}

// A single malformed entry fails the whole list with one message; for example,
// {"name":"Images","extensions":["png",1]} fails on the number. Entries keep their order, and an
// empty extensions list is accepted.
result<std::vector<arguments::filter>> arguments::filters() const {
    std::vector<filter> out;
    simdjson::dom::element value;
    if (m_state->object.at_key("filters").get(value) != simdjson::SUCCESS || value.is_null()) return out;
    simdjson::dom::array list;
    const char* shape = "argument 'filters' must be a list of {name, extensions}";
    if (value.get_array().get(list) != simdjson::SUCCESS) return fail(shape);
    for (simdjson::dom::element item : list) {
        simdjson::dom::object entry;
        std::string_view name;
        simdjson::dom::array extensions;
        if (item.get_object().get(entry) != simdjson::SUCCESS ||
            entry.at_key("name").get_string().get(name) != simdjson::SUCCESS ||
            entry.at_key("extensions").get_array().get(extensions) != simdjson::SUCCESS)
            return fail(shape);
        filter f{std::string(name), {}};
        for (simdjson::dom::element ext : extensions) {
            std::string_view text;
            if (ext.get_string().get(text) != simdjson::SUCCESS) return fail(shape);
            f.extensions.emplace_back(text);
        }
        out.push_back(std::move(f));
    }
    return out;
}

}  // namespace rq::json
