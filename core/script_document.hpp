#pragma once
// The screenplay as the exporters read it: the text blocks of the stored script document in reading
// order, each with its type name and its element text. Lists, quotes and any other block that holds
// blocks are flattened into the blocks they hold, so that no text the writer typed is left out.

#include <string>
#include <string_view>
#include <vector>

#include "result.hpp"

namespace simdjson::dom {
class element;
}

namespace rq::core {

// Bold, italic and underline over a stretch of a block's text, in characters (code points) of `text`.
struct text_style {
    enum : unsigned { bold = 1, italic = 2, underline = 4 };
    size_t begin = 0;
    size_t end = 0;
    unsigned marks = 0;

    bool operator==(const text_style&) const = default;
};

// A mention of a project record in a block's text: the record's id and where its label begins, in
// characters (code points) of the block's text.
struct mention_ref {
    std::string id;
    size_t offset = 0;

    bool operator==(const mention_ref&) const = default;
};

struct script_block {
    std::string type;  // "sceneHeading", "action", ... or any other name; "" when the node has none
    std::string text;  // the element text: text runs, "\n" for a hard break, a mention's label
    // A list item's first block: "1. ", "- ", ... printed before the text. The lines after the first
    // line are set in by its width, under the text.
    std::string marker = {};
    int indent = 0;  // columns (one Courier character, one space) before the block, for nested lists
    std::vector<text_style> styles = {};  // in order, not overlapping; only runs with a mark (stored form only)

    // Optional attributes of the stored form; older files have none of them.
    std::string scene_number = {};  // sceneHeading "sceneNumber": the number as written ("12A"); empty when counted
    bool dual = false;              // character "dual": the second cue of a dual dialogue, with the speech after it
    bool centered = false;          // action "centered": centred text
    bool lyrics = false;            // dialogue or action "lyrics": sung lines
    bool page_break = false;        // horizontalRule "pageBreak": a forced page break
    bool synopsis = false;          // paragraph "synopsis": a scene's synopsis line
    int level = 0;                  // heading "level" (1-6): an outline section of that depth
    std::vector<mention_ref> mentions = {};  // in order; mentions without an id are left out (stored form only)

    bool operator==(const script_block&) const = default;
};

struct script_document {
    std::vector<script_block> blocks;  // empty for an absent document or one without a block list
};

// The stored JSON form. Every top-level block takes its place, even an empty one. A block whose
// content holds blocks (a list, a list item, a quote, an unknown container) gives the blocks inside
// it instead, a list item's first one with its marker ("1. " from the list's "start", or "- "); text
// runs beside those blocks become blocks of the container's type. Unknown block types are kept as
// blocks of their own type; an unknown inline node contributes its "text" when it has one. Nesting
// deeper than a few dozen levels is read as one block holding all the text below it. Anything that
// is not an object with a "content" array has no blocks.
script_document read_script_document(const simdjson::dom::element& node);

// The same from JSON text; fails only when the text is not JSON.
result<script_document> parse_script_document(std::string_view json);

// The older markup form (the editor's load rules): a div whose class is exactly an element's class
// name is that element, p / h1-h6 / pre / other divs are text blocks, lists and quotes are
// flattened as in the stored form (ol, ul, li, blockquote), br is a line break and a mention span
// gives its label.
script_document parse_script_markup(std::string_view markup);

}  // namespace rq::core
