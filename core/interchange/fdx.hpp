#pragma once
// FDX, the XML screenplay exchange format, read into the script document and written back.

#include <string>
#include <string_view>

#include "interchange/interchange_script.hpp"
#include "result.hpp"

namespace rq::core {

// Malformed XML, a DTD or an entity declaration, or a root that is not a script fails with the
// line and the cause ("line 3: mismatched end tag").
result<interchange_script> read_fdx(std::string_view xml);

std::string write_fdx(const interchange_script& script);

}  // namespace rq::core
