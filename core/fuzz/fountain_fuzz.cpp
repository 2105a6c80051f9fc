// libFuzzer target: the Fountain reader must read any bytes (or refuse invalid UTF-8 with a message)
// without crashing or hanging, and what it reads must write and read back as the same script.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "interchange/fountain.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto script = rq::core::read_fountain(bytes);
    if (!script) {
        if (script.error().empty()) std::abort();
        return 0;
    }
    auto again = rq::core::read_fountain(rq::core::write_fountain(script.value()));
    if (!again) std::abort();
    const auto& a = script.value();
    const auto& b = again.value();
    if (!(a.title == b.title) || a.document.blocks != b.document.blocks) std::abort();
    return 0;
}
