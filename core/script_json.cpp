#include "script_json.hpp"

#include <cstdint>
#include <cstdio>
#include <string_view>
#include <utility>

namespace rq::core {
namespace {

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0 when it is not one
// (overlong forms, surrogates and code points past U+10FFFF included).
size_t sequence_length(std::string_view text) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char c = byte(0);
    if (c < 0x80) return 1;
    size_t length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (length == 0 || text.size() < length) return 0;
    for (size_t i = 1; i < length; ++i)
        if (!is_continuation(byte(i))) return 0;
    const unsigned char second = byte(1);
    if ((c == 0xE0 && second < 0xA0) || (c == 0xED && second > 0x9F) || (c == 0xF0 && second < 0x90) ||
        (c == 0xF4 && second > 0x8F))
        return 0;
    return length;
}

// A JSON string: quotes, backslashes and control characters escaped, and anything that is not UTF-8
// written as U+FFFD, so that the output is always valid JSON.
void append_string(std::string& out, std::string_view text) {
    out += '"';
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else if (c >= 0x80) {
            const size_t length = sequence_length(text.substr(i));
            if (length == 0) {
                out += "\uFFFD";
                ++i;
                continue;
            }
            out += text.substr(i, length);
            i += length;
            continue;
        } else {
            out += static_cast<char>(c);
        }
        ++i;
    }
    out += '"';
}

// The node types the editor knows as text blocks: any other type would keep the whole script from loading.
std::string_view stored_type(std::string_view type) {
    for (std::string_view known : {"sceneHeading", "action", "character", "dialogue", "parenthetical", "transition",
                                   "shot", "paragraph", "heading", "codeBlock", "horizontalRule"})
        if (type == known) return known;
    return "action";
}

// The optional attributes, only those that are set and only on the type that has them.
std::string attributes(const script_block& block, std::string_view type) {
    std::string out;
    auto add = [&](std::string_view key) {
        out += out.empty() ? "{" : ",";
        append_string(out, key);
        out += ':';
    };
    if (type == "sceneHeading" && !block.scene_number.empty()) {
        add("sceneNumber");
        append_string(out, block.scene_number);
    }
    if (type == "character" && block.dual) add("dual"), out += "true";
    if (type == "action" && block.centered) add("centered"), out += "true";
    if ((type == "action" || type == "dialogue") && block.lyrics) add("lyrics"), out += "true";
    if (type == "horizontalRule" && block.page_break) add("pageBreak"), out += "true";
    if (type == "paragraph" && block.synopsis) add("synopsis"), out += "true";
    if (type == "heading" && block.level >= 1 && block.level <= 6) add("level"), out += std::to_string(block.level);
    if (!out.empty()) out += '}';
    return out;
}

// Marks in the order the editor's schema ranks them.
void append_marks(std::string& out, unsigned marks) {
    if (marks == 0) return;
    out += R"(,"marks":[)";
    bool first = true;
    for (auto [mark, name] : {std::pair{text_style::bold, "bold"}, std::pair{text_style::italic, "italic"},
                              std::pair{text_style::underline, "underline"}}) {
        if (!(marks & mark)) continue;
        if (!first) out += ',';
        first = false;
        out += R"({"type":")";
        out += name;
        out += R"("})";
    }
    out += ']';
}

// The inline content of a block: runs of one set of marks, split at each "\n" into a hard break (a
// code block keeps its line breaks in its text and takes no marks). Characters count as the reader
// counts them: every byte that does not continue a sequence starts one.
void append_content(std::string& out, const script_block& block, bool code) {
    const std::string_view text = block.text;
    bool first = true;
    auto node = [&]() -> std::string& {
        out += first ? R"(,"content":[)" : ",";
        first = false;
        return out;
    };
    auto run = [&](std::string_view piece, unsigned marks) {
        if (piece.empty()) return;
        node() += R"({"type":"text")";
        append_marks(out, marks);
        out += R"(,"text":)";
        append_string(out, piece);
        out += '}';
    };
    size_t style = 0;
    size_t character = 0;  // of the byte at `at`
    size_t start = 0;      // of the run being gathered
    unsigned marks = 0;
    auto marks_at = [&](size_t c) -> unsigned {
        if (code) return 0;
        while (style < block.styles.size() && block.styles[style].end <= c) ++style;
        return style < block.styles.size() && block.styles[style].begin <= c ? block.styles[style].marks : 0;
    };
    for (size_t at = 0; at < text.size(); ++at) {
        const bool starts = !is_continuation(static_cast<unsigned char>(text[at]));
        if (!starts) continue;
        if (text[at] == '\n' && !code) {
            run(text.substr(start, at - start), marks);
            node() += R"({"type":"hardBreak"})";
            start = at + 1;
            ++character;
            continue;
        }
        const unsigned here = marks_at(character);
        if (here != marks) {
            run(text.substr(start, at - start), marks);
            start = at;
            marks = here;
        }
        ++character;
    }
    run(text.substr(start), marks);
    if (!first) out += ']';
}

}  // namespace

std::string to_stored_json(const script_document& document) {
    if (document.blocks.empty()) return R"({"type":"doc","content":[{"type":"action"}]})";
    std::string out = R"({"type":"doc","content":[)";
    bool first = true;
    for (const script_block& block : document.blocks) {
        if (!first) out += ',';
        first = false;
        const std::string_view type = stored_type(block.type);
        out += R"({"type":)";
        append_string(out, type);
        if (const std::string attrs = attributes(block, type); !attrs.empty()) out += R"(,"attrs":)" + attrs;
        if (type != "horizontalRule") append_content(out, block, type == "codeBlock");
        out += '}';
    }
    out += "]}";
    return out;
}

}  // namespace rq::core
