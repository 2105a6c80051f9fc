#include "plain_text_export.hpp"

#include <string_view>

#include "continued_cues.hpp"
#include "layout/column_wrap.hpp"
#include "pdf_text.hpp"

namespace rq::core {
namespace {

struct affixes {
    std::string_view before;
    std::string_view after;
};

affixes affixes_for(std::string_view type) {
    if (type == "sceneHeading") return {"\n", "\n"};
    if (type == "character") return {"          ", ""};
    if (type == "dialogue") return {"       ", ""};
    if (type == "parenthetical") return {"        ", ""};
    if (type == "transition") return {"                                        ", "\n"};
    return {"", ""};
}

// Classic action has no column of its own in the text: centred lines sit in the middle of 60 characters.
constexpr size_t centred_width = 60;

std::string centred(std::string_view text) {
    std::string out;
    for (const std::u32string& line : split_lines(decode_utf8(text))) {
        if (!out.empty()) out += '\n';
        out.append(line.size() < centred_width ? (centred_width - line.size()) / 2 : 0, ' ');
        out += encode_utf8(line);
    }
    return out;
}

}  // namespace

std::string script_to_plain_text(const script_document& document) {
    std::string text;
    bool first = true;
    for (const auto& block : document.blocks) {
        // Synopses and the writer's notes are not part of the script; a page break is a form feed.
        if (block.synopsis) continue;
        std::string body = block.page_break ? "\f" : block.text;
        if (body.find("[[") != std::string::npos || body.find("/*") != std::string::npos) {
            const std::u32string whole = decode_utf8(body);
            if (const auto notes = unprinted_spans(whole); !notes.empty()) {
                const std::u32string kept = without_spans(whole, notes);
                if (kept.find_first_not_of(U" \r\n") == std::u32string::npos) continue;
                body = encode_utf8(kept);
            }
        }
        if (block.centered && block.type == "action") body = centred(body);
        if (!first) text += "\n\n";
        first = false;
        auto [before, after] = affixes_for(block.type);
        text += before;
        text.append(static_cast<size_t>(block.indent), ' ');
        text += block.marker;
        // A list item's lines go on under its text; the element indents stay on the first line only.
        const size_t hang = static_cast<size_t>(block.indent) + block.marker.size();
        for (char c : body) {
            text += c;
            if (c == '\n') text.append(hang, ' ');
        }
        text += after;
    }
    return text;
}

std::string plain_text_export(const script_document& document, bool auto_contd) {
    return script_to_plain_text(auto_contd ? with_continued_cues(document) : document) + "\n\n" + std::string(40, '-') +
           "\nCreated with ReelQuill\n";
}

}  // namespace rq::core
