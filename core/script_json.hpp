#pragma once
// The script document written in the editor's stored JSON form, for documents that come from
// outside (Fountain, FDX): what read_script_document reads back as the same document.

#include <string>

#include "script_document.hpp"

namespace rq::core {

// {"type":"doc","content":[...]}: one node per block, text runs with their bold/italic/underline
// marks, "\n" as a hardBreak, the optional attributes on their nodes. Markers and indents of list
// items are not written (documents from outside have none). An empty document gets one empty action.
// The editor refuses a script with a node type it does not know, so a block of any type other than its
// text blocks and the horizontal rule is written as action; an attribute goes only on the type that has
// it, and text that is not UTF-8 is written with U+FFFD in its place.
std::string to_stored_json(const script_document& document);

}  // namespace rq::core
