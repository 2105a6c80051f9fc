/*
 * Matches layout and paper names exactly, case included, to their enum values; any other name
 * returns nullopt, leaving the caller to reject it or use a default.
 */
#include "layout/page_options.hpp"

namespace rq::core {

std::optional<page_layout> page_layout_named(std::string_view name) {
    if (name == "classic") return page_layout::classic;
    if (name == "standard") return page_layout::standard;
    return std::nullopt;
}

std::optional<paper_size> paper_size_named(std::string_view name) {
    if (name == "letter") return paper_size::letter;
    if (name == "a4") return paper_size::a4;
    return std::nullopt;
}

}  // namespace rq::core
