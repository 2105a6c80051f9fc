// libFuzzer target: the project reader must refuse any bytes with a message or read them, without crashing
// and within its limits. What it reads is UTF-8 without a byte-order mark for the page, of the kind its
// rules name, and goes to the exporter's request (the same bytes as an archive's project.json too).
#include <simdjson.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "export_payload.hpp"
#include "project_archive.hpp"
#include "project_reader.hpp"

namespace {

void check(const rq::result<rq::core::project_file>& read) {
    if (!read) {
        if (read.error().empty()) std::abort();
        return;
    }
    const auto& file = read.value();
    if (!simdjson::validate_utf8(file.json) || file.json.starts_with("\xEF\xBB\xBF")) std::abort();
    if (file.json.size() > rq::core::project_json_ceiling) std::abort();
    const auto request = rq::core::read_project_for_export(file, {});
    if (file.kind == rq::core::project_kind::older && !request.characters.empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    check(rq::core::read_project_bytes(bytes));
    if (auto archive = rq::core::write_project_archive(bytes, 0)) check(rq::core::read_project_bytes(archive.value()));
    return 0;
}
