#include "interchange/fountain.hpp"

namespace rq::core {

result<interchange_script> read_fountain(std::string_view) { return fail("Fountain is not read yet"); }
std::string write_fountain(const interchange_script&) { return {}; }

}  // namespace rq::core
