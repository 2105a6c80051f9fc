#include "plain_text_export.hpp"

#include <string_view>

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

}  // namespace

std::string script_to_plain_text(const script_document& document) {
    std::string text;
    bool first = true;
    for (const auto& block : document.blocks) {
        if (!first) text += "\n\n";
        first = false;
        auto [before, after] = affixes_for(block.type);
        text += before;
        text.append(static_cast<size_t>(block.indent), ' ');
        text += block.marker;
        // A list item's lines go on under its text; the element indents stay on the first line only.
        const size_t hang = static_cast<size_t>(block.indent) + block.marker.size();
        for (char c : block.text) {
            text += c;
            if (c == '\n') text.append(hang, ' ');
        }
        text += after;
    }
    return text;
}

std::string plain_text_export(const script_document& document) {
    return script_to_plain_text(document) + "\n\n" + std::string(40, '-') + "\nCreated with ReelQuill\n";
}

}  // namespace rq::core
