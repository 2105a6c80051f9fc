#pragma once
// The screenplay as the exporters read it: the top-level blocks of the stored script document, each
// with its type name and its element text.

#include <string>
#include <string_view>
#include <vector>

#include "result.hpp"

namespace simdjson::dom {
class element;
}

namespace rq::core {

struct script_block {
    std::string type;  // "sceneHeading", "action", ... or any other name; "" when the node has none
    std::string text;  // the element text: text runs, "\n" for a hard break, a mention's label
};

struct script_document {
    std::vector<script_block> blocks;  // empty for an absent document or one without a block list
};

// The stored JSON form. Unknown node types are kept as blocks of their own type; an unknown inline
// node contributes its "text" when it has one. Anything that is not an object with a "content"
// array has no blocks.
script_document read_script_document(const simdjson::dom::element& node);

// The same from JSON text; fails only when the text is not JSON.
result<script_document> parse_script_document(std::string_view json);

// The older markup form (the editor's load rules): a div whose class is exactly an element's class
// name is that element, p / h1-h6 / pre / other divs are text blocks, lists and quotes are blocks
// without element text, br is a line break and a mention span gives its label.
script_document parse_script_markup(std::string_view markup);

}  // namespace rq::core
