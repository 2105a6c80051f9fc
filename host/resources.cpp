/*
 * Serves the interface's embedded files by an exact-path linear search of the generated table,
 * falling back to the start page for any unknown path. The hit is then decompressed with one
 * Brotli call into a buffer sized from the entry's recorded original size.
 */
#include "resources.hpp"

#include <brotli/decode.h>

namespace rq {
namespace {

const embedded_resource* find(std::span<const embedded_resource> table, std::string_view path) {
    for (const auto& entry : table)
        if (entry.path == path) return &entry;
    return nullptr;
}

}  // namespace

result<served_resource> serve_resource(std::span<const embedded_resource> table, std::string_view path) {
    // Cutting at the first '?' or '#' turns "/app.js?v=2" into "/app.js" before the lookup; a path
    // with neither is kept whole.
    path = path.substr(0, path.find_first_of("?#"));
    const embedded_resource* entry = find(table, path);
    if (!entry) entry = find(table, start_page);
    if (!entry) return fail("the interface resources hold no start page");

    std::string bytes(entry->original_size, '\0');
    size_t decoded_size = bytes.size();
    auto status = BrotliDecoderDecompress(entry->size, reinterpret_cast<const uint8_t*>(entry->data), &decoded_size,
                                          reinterpret_cast<uint8_t*>(bytes.data()));
    if (status != BROTLI_DECODER_RESULT_SUCCESS || decoded_size != entry->original_size)
        return fail("embedded resource '" + std::string(entry->path) + "' is damaged");
    return served_resource{std::string(entry->path), std::string(entry->mime), std::move(bytes)};
}

}  // namespace rq
