#include "project_reader.hpp"

#include <simdjson.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "file_service.hpp"
#include "project_archive.hpp"

namespace rq::core {

struct parsed_project {
    simdjson::dom::parser parser;
    simdjson::dom::element root;
};

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

const char* const not_json = "the file is neither a ReelQuill project archive nor JSON text";

std::string megabytes(size_t bytes) { return std::to_string(bytes >> 20) + " MB"; }

std::string too_large(size_t limit) {
    return "the project file is damaged or too large to open: " + std::string(project_entry_name) + " would exceed " +
           megabytes(limit);
}

// "project.json" of an archive, inflated no further than its recorded size and the limit.
result<std::string> inflate_entry(std::string_view bytes) {
    return read_project_entry(bytes, project_json_limit(bytes.size()), simdjson::SIMDJSON_PADDING, too_large);
}

// The text as the page's UTF-8 decoding gives it: no leading byte-order mark, and each maximal
// invalid subpart of a sequence replaced by U+FFFD (the WHATWG decoder's rule).
void decode_as_the_page_does(std::string& text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    if (simdjson::validate_utf8(text.data(), text.size())) return;
    const char* const replacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(text.size() + text.size() / 8 + simdjson::SIMDJSON_PADDING);
    size_t start = 0, needed = 0, seen = 0;
    unsigned char lower = 0x80, upper = 0xBF;
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (needed == 0) {
            start = i++;
            if (byte <= 0x7F) {
                out.push_back(static_cast<char>(byte));
            } else if (byte >= 0xC2 && byte <= 0xDF) {
                needed = 1;
            } else if (byte >= 0xE0 && byte <= 0xEF) {
                if (byte == 0xE0) lower = 0xA0;
                if (byte == 0xED) upper = 0x9F;
                needed = 2;
            } else if (byte >= 0xF0 && byte <= 0xF4) {
                if (byte == 0xF0) lower = 0x90;
                if (byte == 0xF4) upper = 0x8F;
                needed = 3;
            } else {
                out += replacement;
            }
            continue;
        }
        if (byte < lower || byte > upper) {
            // The byte is not consumed: it may start the next sequence.
            needed = seen = 0;
            lower = 0x80, upper = 0xBF;
            out += replacement;
            continue;
        }
        lower = 0x80, upper = 0xBF;
        ++i;
        if (++seen == needed) {
            out.append(text, start, i - start);
            needed = seen = 0;
        }
    }
    if (needed != 0) out += replacement;
    text = std::move(out);
}

bool hex_digits(std::string_view text, size_t at, unsigned& value) {
    if (at + 4 > text.size()) return false;
    auto [end, error] = std::from_chars(text.data() + at, text.data() + at + 4, value, 16);
    return error == std::errc() && end == text.data() + at + 4;
}

// What JSON.parse takes and simdjson does not, rewritten in place without changing any length: lone
// surrogate escapes become \ufffd (what the page's text becomes when written out as UTF-8) and numbers
// beyond a double's range or an integer's precision become a double of the same magnitude. Only the
// copy the core reads is changed; the page gets the text as it was. False when nothing was changed.
bool rewrite_for_the_parser(std::string& text) {
    bool changed = false;
    bool in_string = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '"') {
                in_string = false;
            } else if (c == '\\' && i + 1 < text.size()) {
                if (text[i + 1] != 'u') {
                    ++i;
                    continue;
                }
                unsigned unit = 0;
                if (!hex_digits(text, i + 2, unit)) continue;  // malformed: the parser refuses it
                unsigned next = 0;
                const bool high = unit >= 0xD800 && unit <= 0xDBFF;
                const bool paired = high && i + 11 < text.size() && text[i + 6] == '\\' && text[i + 7] == 'u' &&
                                    hex_digits(text, i + 8, next) && next >= 0xDC00 && next <= 0xDFFF;
                if (paired) {
                    i += 11;
                } else if (unit >= 0xD800 && unit <= 0xDFFF) {
                    text.replace(i + 2, 4, "fffd");
                    changed = true;
                    i += 5;
                } else {
                    i += 5;
                }
            }
            continue;
        }
        if (c == '"') {
            in_string = true;
            continue;
        }
        if (c != '-' && !(c >= '0' && c <= '9')) continue;
        size_t end = i + (c == '-');
        auto digits = [&] {
            size_t from = end;
            while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
            return end - from;
        };
        const size_t whole = digits();
        bool integer = true;
        if (end < text.size() && text[end] == '.') ++end, digits(), integer = false;
        if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
            ++end;
            if (end < text.size() && (text[end] == '+' || text[end] == '-')) ++end;
            digits();
            integer = false;
        }
        const size_t length = end - i;
        if (whole == 0 || (integer ? whole <= 18 : length < 5)) {
            i = end - 1;
            continue;
        }
        const std::string token = text.substr(i, length);
        const double value = std::strtod(token.c_str(), nullptr);
        std::string fixed;
        if (std::isinf(value)) {
            fixed = value < 0 ? "-1e308" : "1e308";  // no literal past the range is shorter than these
        } else if (integer) {
            char out[32];
            // "d." and "e+308" around the digits; a double has no more than 17 significant ones.
            const int digits_after = static_cast<int>(std::min<size_t>(length - 8, 16));
            int written = std::snprintf(out, sizeof out, "%.*e", digits_after, value);
            fixed.assign(out, static_cast<size_t>(std::clamp(written, 0, static_cast<int>(sizeof out) - 1)));
        }
        if (!fixed.empty() && fixed.size() <= length) {
            fixed.resize(length, ' ');
            text.replace(i, length, fixed);
            changed = true;
        }
        i = end - 1;
    }
    return changed;
}

// Objects and arrays deeper than the limit; the parser has already refused anything far deeper.
bool nests_deeper_than(const element& value, size_t limit) {
    if (limit == 0) return value.is_object() || value.is_array();
    simdjson::dom::array items;
    simdjson::dom::object fields;
    if (value.get_array().get(items) == simdjson::SUCCESS) {
        for (element item : items)
            if (nests_deeper_than(item, limit - 1)) return true;
    } else if (value.get_object().get(fields) == simdjson::SUCCESS) {
        for (auto field : fields)
            if (nests_deeper_than(field.value, limit - 1)) return true;
    }
    return false;
}

std::string nested_too_deep() {
    return "the project file is nested too deeply to open (more than " + std::to_string(json_nesting_limit) +
           " levels)";
}

// A number as JavaScript writes it (Number.prototype.toString), for the messages the page words alike.
std::string javascript_number(double value) {
    if (value == 0) return "0";
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string_view scientific(buffer, static_cast<size_t>(end - buffer));
    const bool negative = scientific.front() == '-';
    if (negative) scientific.remove_prefix(1);
    const size_t e = scientific.find('e');
    std::string digits(scientific.substr(0, e));
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    const int n = std::atoi(std::string(scientific.substr(e + 1)).c_str()) + 1;
    const int k = static_cast<int>(digits.size());
    std::string out = negative ? "-" : "";
    if (k <= n && n <= 21) {
        out += digits + std::string(static_cast<size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        out += digits.substr(0, static_cast<size_t>(n)) + "." + digits.substr(static_cast<size_t>(n));
    } else if (-6 < n && n <= 0) {
        out += "0." + std::string(static_cast<size_t>(-n), '0') + digits;
    } else {
        out += digits.substr(0, 1) + (k > 1 ? "." + digits.substr(1) : "") + "e" + (n - 1 >= 0 ? "+" : "-") +
               std::to_string(std::abs(n - 1));
    }
    return out;
}

bool is_number(const element& value, double& out) {
    switch (value.type()) {
        case element_type::INT64:
            out = static_cast<double>(int64_t(value));
            return true;
        case element_type::UINT64:
            out = static_cast<double>(uint64_t(value));
            return true;
        case element_type::DOUBLE:
            out = double(value);
            return true;
        default:
            return false;
    }
}

// Which kind of project the record is, by the interface's rules; why not, when it is none.
result<project_kind> kind_of(const element& root) {
    if (!root.is_object()) return fail("the file does not hold a ReelQuill project");
    element version;
    const bool has_version = last_field(root, "version", version);
    double number = 0;
    if (has_version && is_number(version, number) && number == 2) return project_kind::whole;
    element content;
    if (last_field(root, "content", content)) {
        element type;
        std::string_view name;
        if (content.is_string() ||
            (content.is_object() && last_field(content, "type", type) && type.get_string().get(name) == simdjson::SUCCESS &&
             name == "doc"))
            return project_kind::older;
    }
    std::string which = "no version";
    if (has_version) {
        which = is_number(version, number) && std::fabs(number) < 1e21 ? "version " + javascript_number(number)
                                                                        : "an unknown version";
    }
    return fail("the file is not a ReelQuill project this version can open (" + which + ")");
}

}  // namespace

size_t project_json_limit(size_t file_size) {
    const size_t scaled = file_size > project_json_ceiling / project_json_ratio ? project_json_ceiling
                                                                                : file_size * project_json_ratio;
    return std::min(project_json_ceiling, std::max(project_json_floor, scaled));
}

bool last_field(const element& object, std::string_view key, element& out) {
    simdjson::dom::object fields;
    if (object.get_object().get(fields) != simdjson::SUCCESS) return false;
    bool found = false;
    for (auto field : fields) {
        if (field.key == key) {
            out = field.value;
            found = true;
        }
    }
    return found;
}

const element& project_root(const parsed_project& parsed) { return parsed.root; }

result<project_file> read_project_text(std::string json) {
    if (json.size() > project_json_ceiling)
        return fail("the project file is damaged or too large to open: it exceeds " + megabytes(project_json_ceiling));
    decode_as_the_page_does(json);

    auto parsed = std::make_shared<parsed_project>();
    // Room for one level past the limit in the parser's own count, so the exact count below decides.
    if (parsed->parser.allocate(std::max<size_t>(json.size(), 64), json_nesting_limit + 2) != simdjson::SUCCESS)
        return fail("the project file is damaged or too large to open: not enough memory");
    // Parsed in place: the text keeps the padding the parser reads past its end.
    auto parse = [&](std::string& text) {
        text.reserve(text.size() + simdjson::SIMDJSON_PADDING);
        return parsed->parser.parse(text.data(), text.size(), false).get(parsed->root);
    };
    simdjson::error_code error = parse(json);
    if (error == simdjson::STRING_ERROR || error == simdjson::NUMBER_ERROR) {
        // The tree keeps its own copies of the strings, so the rewritten text need not outlive the parse.
        std::string rewritten = json;
        if (rewrite_for_the_parser(rewritten)) error = parse(rewritten);
    }
    if (error == simdjson::DEPTH_ERROR) return fail(nested_too_deep());
    if (error != simdjson::SUCCESS) return fail(not_json);
    if (nests_deeper_than(parsed->root, json_nesting_limit)) return fail(nested_too_deep());

    auto kind = kind_of(parsed->root);
    if (!kind) return fail(kind.error());
    project_file file;
    file.json = std::move(json);
    file.kind = kind.value();
    file.parsed = std::move(parsed);
    return file;
}

namespace {

result<project_file> from_archive(result<std::string> text) {
    if (!text) return fail(text.error());
    auto file = read_project_text(std::move(text).value());
    if (file) {
        auto read = std::move(file).value();
        read.from_archive = true;
        return read;
    }
    return file;
}

// Runs `show` on a thread of its own, so that it overlaps the inflating; `wait` joins it and passes on
// what it threw. Without a thread to spare it runs at once.
class shown_aside {
public:
    shown_aside(const std::function<void(std::string_view)>& show, std::string_view bytes) {
        if (!show) return;
        try {
            m_thread = std::thread([this, &show, bytes] {
                try {
                    show(bytes);
                } catch (...) {
                    m_error = std::current_exception();
                }
            });
        } catch (const std::system_error&) {
            show(bytes);
        }
    }
    ~shown_aside() {
        if (m_thread.joinable()) m_thread.join();
    }
    void wait() {
        if (m_thread.joinable()) m_thread.join();
        if (m_error) std::rethrow_exception(std::exchange(m_error, nullptr));
    }

private:
    std::thread m_thread;
    std::exception_ptr m_error;
};

}  // namespace

result<project_file> read_project_bytes(std::string bytes) {
    if (!looks_like_archive(bytes)) return read_project_text(std::move(bytes));
    auto text = inflate_entry(bytes);
    std::string().swap(bytes);
    return from_archive(std::move(text));
}

result<project_text> load_project_path(const std::string& path, const std::function<void(std::string_view)>& read) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<unsigned long long>(info.st_size) > project_json_ceiling)
        return fail("the project file is damaged or too large to open: it exceeds " + megabytes(project_json_ceiling));
    auto bytes = read_file(path);
    if (!bytes) return fail(bytes.error());
    std::string data = std::move(bytes).value();
    project_text loaded;
    if (!looks_like_archive(data)) {
        if (read) read(data);
        if (data.size() > project_json_ceiling)
            return fail("the project file is damaged or too large to open: it exceeds " + megabytes(project_json_ceiling));
        loaded.json = std::move(data);
    } else {
        // An archive's bytes are only read while inflating, so `read` (the host's hash of the file) runs
        // beside it rather than before it.
        auto text = [&] {
            shown_aside shown(read, data);
            auto inflated = inflate_entry(data);
            shown.wait();
            return inflated;
        }();
        std::string().swap(data);
        if (!text) return fail(text.error());
        loaded.json = std::move(text).value();
        loaded.from_archive = true;
    }
    decode_as_the_page_does(loaded.json);
    return loaded;
}

result<project_file> read_project_path(const std::string& path, const std::function<void(std::string_view)>& read) {
    auto loaded = load_project_path(path, read);
    if (!loaded) return fail(loaded.error());
    auto text = std::move(loaded).value();
    auto file = read_project_text(std::move(text.json));
    if (!file) return file;
    auto checked = std::move(file).value();
    checked.from_archive = text.from_archive;
    return checked;
}

}  // namespace rq::core
