// libFuzzer target: the FDX reader must refuse or read any bytes without crashing or hanging, and
// whatever it reads must write and read back as the same script.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "interchange/fdx.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto script = rq::core::read_fdx(bytes);
    if (!script) return 0;
    auto again = rq::core::read_fdx(rq::core::write_fdx(script.value()));
    if (!again) std::abort();
    const auto& a = script.value();
    const auto& b = again.value();
    if (!(a.title == b.title) || a.document.blocks != b.document.blocks) std::abort();
    return 0;
}
