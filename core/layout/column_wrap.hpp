#pragma once
// Lines of a monospaced page: every character is one column, so wrapping is counting.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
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
// Text of other scripts (text::needs_shaping) breaks where the Unicode rules allow instead, each line at
// most `columns` x 7.2 pt wide as drawn in Courier Prime 12 pt.
// A line's leading spaces are kept only at the start of the text and after "\n" (the writer put them there).
// Stops after `max_lines` lines: a page asks only for what could fit on it.
std::vector<text_span> wrap_columns(std::u32string_view text, size_t columns, size_t max_lines = SIZE_MAX);
// The same with the choice made once for a whole text (`shaped`: its text::needs_shaping), so that every
// part of it breaks as the whole does and a page of a long text costs a page.
std::vector<text_span> wrap_columns(std::u32string_view text, size_t columns, size_t max_lines, bool shaped);

// Where a sentence after the first one begins: after ".", "!", "?", "…", the danda "।" and "॥", or the
// Arabic "؟" and "۔" (with any closing quotes or brackets) and white space, or after "\n"; after the
// Japanese and Chinese "。", "！" and "？" (also the halfwidth "｡") and their closing
// brackets ("」", "』", "）") with or without white space. "Mr.", "Dr." and the like end no sentence.
std::vector<size_t> sentence_starts(std::u32string_view text);

// The text as a page prints it: "\r\n" and "\r" become "\n", tabs a space, other control characters go.
std::u32string page_text(std::string_view utf8);

// Notes "[[ ... ]]" and boneyard "/* ... */" are kept in the text but never printed: the spans of `text`
// to leave out, in order and apart. The spaces a note leaves doubled at its seam or at a line's end go
// with it, and so does a line that holds nothing else. An unterminated "[[" or "/*" prints as it stands.
std::vector<text_span> unprinted_spans(std::u32string_view text);

// `text` without `spans` (as unprinted_spans gives them).
std::u32string without_spans(std::u32string_view text, const std::vector<text_span>& spans);

// Maps a character of a text with spans left out back to the whole text. A character right after a gap
// maps to the gap's start, so that a line starting there starts with the text left out before it (and
// the first line of a text always at 0).
class source_map {
public:
    source_map() = default;
    explicit source_map(const std::vector<text_span>& left_out);
    size_t operator()(size_t at) const;

private:
    std::vector<std::pair<size_t, size_t>> m_shifts;  // (a gap's place in the shorter text, characters left out up to its end)
};

}  // namespace rq::core
