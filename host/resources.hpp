#pragma once
// The interface's files, compiled into the executable Brotli-compressed.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "result.hpp"

namespace rq {

struct embedded_resource {
    std::string_view path;  // absolute, e.g. "/index.html"
    std::string_view mime;
    const char* data;       // Brotli stream
    size_t size;
    size_t original_size;
};

// The table generated at build time from the interface's build output.
std::span<const embedded_resource> embedded_resources();

struct served_resource {
    std::string path;  // the entry actually served
    std::string mime;
    std::string bytes;
};

inline constexpr std::string_view start_page = "/index.html";

// The entry for `path` (query and fragment ignored), decompressed; any unknown path gets the start page.
result<served_resource> serve_resource(std::span<const embedded_resource> table, std::string_view path);

}  // namespace rq
