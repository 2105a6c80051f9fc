#pragma once
// Lines of a monospaced page: every character is one column, so wrapping is counting.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rq::core {

// One line of a wrapped text: the characters [begin, end) of it, without the spaces at the break.
struct text_span {
    size_t begin;
    size_t end;
    bool operator==(const text_span&) const = default;
};

// Breaks at "\n", then at spaces so that no line is longer than `columns`; a word longer than a line
// is cut where the line is full. An empty text, or an empty line between two breaks, is one empty line.
// A line's leading spaces are kept only at the start of the text and after "\n" (the writer put them there).
// Stops after `max_lines` lines: a page asks only for what could fit on it.
std::vector<text_span> wrap_columns(std::u32string_view text, size_t columns, size_t max_lines = SIZE_MAX);

// Where a sentence after the first one begins: after ".", "!", "?" or "…" (with any closing quotes or
// brackets) and white space, or after "\n". "Mr.", "Dr." and the like end no sentence.
std::vector<size_t> sentence_starts(std::u32string_view text);

// The text as a page prints it: "\r\n" and "\r" become "\n", tabs a space, other control characters go.
std::u32string page_text(std::string_view utf8);

}  // namespace rq::core
