// libFuzzer target: the project archive reader must refuse or read any bytes without crashing,
// and whatever it reads must survive a write and a second read unchanged.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "project_archive.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto text = rq::core::read_project_archive(bytes);
    if (!text) return 0;
    auto again = rq::core::write_project_archive(text.value(), 0);
    if (!again) std::abort();
    auto back = rq::core::read_project_archive(again.value());
    if (!back || back.value() != text.value()) std::abort();
    return 0;
}
