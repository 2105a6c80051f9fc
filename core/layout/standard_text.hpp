#pragma once
// The text export in the Standard layout: the pages' lines with spaces for the indents.

#include <string>

#include "layout/standard_pages.hpp"

namespace rq::core {

// Every page from its top edge: a line of text for each row at 6 lines an inch (the page number on
// the third, the text from the seventh), a line's column its distance from the page's left edge at 10
// characters an inch (action at 15, cues at 37). Pages end with a form feed before the next one.
std::string standard_plain_text(const standard_pages& pages);

}  // namespace rq::core
