#pragma once
// How each screenplay element sits on a Standard page: its left edge, its width in characters, its
// capitals, and the blank lines before it.

#include <string_view>

#include "layout/page_options.hpp"
#include "layout/standard_pages.hpp"

namespace rq::core {

struct element_format {
    line_kind kind;
    double x;          // inches from the page's left edge (a right-aligned element's lines end at 7.5)
    int columns;       // characters a line holds
    bool capitals = false;
    bool right_aligned = false;
};

// Any type that is no screenplay element (paragraphs, list items, headings, code) prints as action.
element_format format_of(std::string_view type);

// Heading, shot, cue and parenthetical: never the last thing on a page.
bool keeps_with_next(line_kind kind);

// Blank lines between an element and the one before it (the first on a page drops them).
int blank_lines_before(line_kind previous, line_kind kind, const standard_options& options);

}  // namespace rq::core
