#pragma once
// Fountain, the plain-text screenplay markup, read into the script document and written back.

#include <string>
#include <string_view>

#include "interchange/interchange_script.hpp"
#include "result.hpp"

namespace rq::core {

// Any UTF-8 text (with or without a BOM; LF, CRLF or CR) reads; fails only on invalid UTF-8,
// with the line ("line 12: the text is not valid UTF-8").
result<interchange_script> read_fountain(std::string_view text);

// LF line endings, UTF-8 without a BOM; reading the result gives the same script.
std::string write_fountain(const interchange_script& script);

}  // namespace rq::core
