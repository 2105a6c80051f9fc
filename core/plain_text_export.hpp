#pragma once
// The screenplay as plain text laid out with spaces, and the text export's file content.

#include <string>

#include "script_document.hpp"

namespace rq::core {

// Each block's element text with its indent and line breaks, the blocks two line breaks apart.
std::string script_to_plain_text(const script_document& document);

// What the text export writes: the converted script (with the automatic CONT'D unless turned off)
// followed by the credit footer.
std::string plain_text_export(const script_document& document, bool auto_contd = true);

}  // namespace rq::core
