#include "interchange/fdx.hpp"

namespace rq::core {

result<interchange_script> read_fdx(std::string_view) { return fail("FDX is not read yet"); }
std::string write_fdx(const interchange_script&) { return {}; }

}  // namespace rq::core
