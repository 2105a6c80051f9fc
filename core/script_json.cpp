#include "script_json.hpp"

namespace rq::core {

std::string to_stored_json(const script_document&) { return R"({"type":"doc","content":[{"type":"action"}]})"; }

}  // namespace rq::core
