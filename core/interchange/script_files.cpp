/*
 * Picks a script format from a file's extension, reads and writes Fountain or FDX through their
 * readers and writers, and moves title-page fields between an export request and an interchange
 * script. It also turns title pages into JSON objects and builds the project JSON for an imported
 * script. quote and fields_json are shared by both JSON writers, so the key names and escaping are
 * the same in each.
 */
#include "interchange/script_files.hpp"

#include <iterator>
#include <utility>

#include "file_service.hpp"
#include "interchange/fdx.hpp"
#include "interchange/fountain.hpp"
#include "script_json.hpp"

namespace rq::core {
namespace {

// Only the ASCII letters of `text` are lowered, so `suffix` must be given in lower case:
// "Film.FDX" matches ".fdx", but ".FDX" as a suffix would match nothing.
bool ends_with_ignoring_case(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    text.remove_prefix(text.size() - suffix.size());
    for (size_t i = 0; i < suffix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[i]) return false;
    }
    return true;
}

// A JSON string literal; control characters escaped, everything else (UTF-8 included) as it is.
std::string quote(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    static const char digits[] = "0123456789abcdef";
                    out += "\\u00";
                    out += digits[c >> 4];
                    out += digits[c & 15];
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

// The title page's fields under the names `names` gives them, in the title page's order, empty ones left out.
template <class Names>
std::string fields_json(const title_page& title, const Names& names) {
    // The order here must match `names`: names[i] labels values[i], so every names array needs at
    // least eight entries.
    const std::string* values[] = {&title.title,      &title.credit,  &title.author,    &title.source,
                                   &title.draft_date, &title.contact, &title.copyright, &title.notes};
    std::string out;
    for (size_t i = 0; i < std::size(values); ++i) {
        // Skipping empty fields is also what lets new_project_json pass "" for the title: the
        // title it gives is always cleared first.
        if (values[i]->empty()) continue;
        if (!out.empty()) out += ',';
        out += quote(names[i]) + ':' + quote(*values[i]);
    }
    return out;
}

}  // namespace

std::optional<script_format> script_format_of(std::string_view path) {
    if (ends_with_ignoring_case(path, ".fountain")) return script_format::fountain;
    if (ends_with_ignoring_case(path, ".fdx")) return script_format::fdx;
    return std::nullopt;
}

std::string file_stem(std::string_view path) {
    // Only '/' counts as a folder separator. The dot is searched for after the folder is cut off,
    // so "/a.b/archive.tar.fountain" gives "archive.tar".
    const size_t slash = path.find_last_of('/');
    if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
    const size_t dot = path.find_last_of('.');
    // A name that is all extension (".fountain") keeps it.
    if (dot != std::string_view::npos && dot > 0) path = path.substr(0, dot);
    return std::string(path);
}

result<interchange_script> read_script_file(const std::string& path, script_format format) {
    auto bytes = read_file(path);
    // An open failure is passed on as it is, without the "cannot read" prefix that a parse failure
    // gets below.
    if (!bytes) return fail(bytes.error());
    // Every format other than fountain is read as FDX.
    auto script = format == script_format::fountain ? read_fountain(bytes.value()) : read_fdx(bytes.value());
    if (!script) return fail("cannot read '" + path + "': " + script.error());
    return std::move(script).value();
}

std::string write_script(const interchange_script& script, script_format format) {
    // As in read_script_file, anything but fountain is written as FDX.
    return format == script_format::fountain ? write_fountain(script) : write_fdx(script);
}

interchange_script interchange_of(const export_request& request) {
    interchange_script script;
    script.title = {.title = request.title,
                    .credit = request.credit,
                    .author = request.author,
                    .source = request.source,
                    .draft_date = request.draft_date,
                    .contact = request.contact,
                    .copyright = request.copyright,
                    .notes = request.title_notes};
    script.document = request.script;
    return script;
}

// Taken by value so that each string and the document can be moved out rather than copied.
export_request request_of(interchange_script script) {
    export_request request;
    request.title = std::move(script.title.title);
    request.credit = std::move(script.title.credit);
    request.author = std::move(script.title.author);
    request.source = std::move(script.title.source);
    request.draft_date = std::move(script.title.draft_date);
    request.contact = std::move(script.title.contact);
    request.copyright = std::move(script.title.copyright);
    request.title_notes = std::move(script.title.notes);
    request.script = std::move(script.document);
    return request;
}

std::string title_page_json(const title_page& title) {
    static const char* names[] = {"title", "credit", "author", "source", "draftDate", "contact", "copyright", "notes"};
    return '{' + fields_json(title, names) + '}';
}

std::string new_project_json(const interchange_script& script, std::string_view fallback_title) {
    // The project metadata's names; the title is written first, on its own.
    static const char* names[] = {"", "credit", "author", "source", "draftDate", "contact", "copyright", "titleNotes"};
    // A copy with the title cleared, so fields_json leaves it out and the title is written only
    // once, first.
    title_page rest = script.title;
    rest.title.clear();
    const std::string fields = fields_json(rest, names);
    // An empty title falls back to the caller's name, for example the file_stem of the imported
    // path.
    const std::string title = script.title.title.empty() ? std::string(fallback_title) : script.title.title;
    // The fields, when there are any, follow the fixed keys after a comma, so a title page with
    // nothing but a title leaves no stray comma.
    return "{\"version\":2,\"metadata\":{\"title\":" + quote(title) +
           ",\"genre\":\"\",\"duration\":\"\",\"language\":\"\",\"currency\":\"\u20b9\",\"poster\":null" +
           (fields.empty() ? "" : "," + fields) + "},\"scriptContent\":" + to_stored_json(script.document) +
           ",\"scenes\":[],\"characters\":[],\"locations\":[],\"props\":[],\"moodboard\":[],\"checklists\":[],"
           "\"budget\":[],\"timeline\":[],\"documents\":[]}";
}

}  // namespace rq::core
