#include "layout/column_wrap.hpp"

#include <algorithm>

#include "pdf_text.hpp"

namespace rq::core {
namespace {

// One paragraph (no "\n" in it) from `from` to `to`, appended to `lines`.
void wrap_paragraph(std::u32string_view text, size_t from, size_t to, size_t columns, std::vector<text_span>& lines) {
    if (from == to) {
        lines.push_back({from, to});
        return;
    }
    size_t start = from;
    while (start < to) {
        if (to - start <= columns) {
            lines.push_back({start, to});
            return;
        }
        // The line is full at `limit`: break at the last space up to it, or cut the word there.
        const size_t limit = start + columns;
        size_t end = limit;
        if (text[limit] != U' ') {
            size_t space = limit;
            while (space > start && text[space - 1] != U' ') --space;
            if (space > start) end = space - 1;
        }
        size_t kept = end;
        while (kept > start && text[kept - 1] == U' ') --kept;
        if (kept == start) kept = end = limit;  // only spaces before the break: cut instead
        lines.push_back({start, kept});
        start = end;
        while (start < to && text[start] == U' ') ++start;
    }
}

bool closes_sentence(char32_t c) {
    return c == U'"' || c == U'\'' || c == U')' || c == U']' || c == U'\u2019' || c == U'\u201D' || c == U'\u00BB';
}

// "Mr." and the like: a period that follows them ends no sentence.
bool is_title_abbreviation(std::u32string_view word) {
    std::u32string lower;
    for (char32_t c : word) lower += c >= U'A' && c <= U'Z' ? c + 32 : c;
    for (std::u32string_view known : {U"mr", U"mrs", U"ms", U"dr", U"st", U"jr", U"sr", U"vs", U"prof", U"lt", U"sgt"})
        if (lower == known) return true;
    return false;
}

}  // namespace

std::vector<text_span> wrap_columns(std::u32string_view text, size_t columns) {
    columns = std::max<size_t>(columns, 1);
    std::vector<text_span> lines;
    size_t from = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != U'\n') continue;
        wrap_paragraph(text, from, i, columns, lines);
        from = i + 1;
    }
    return lines;
}

std::vector<size_t> sentence_starts(std::u32string_view text) {
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        size_t next = i + 1;
        if (c == U'\n') {
            if (next < text.size()) starts.push_back(next);
            continue;
        }
        if (c != U'.' && c != U'!' && c != U'?' && c != U'\u2026') continue;
        if (c == U'.') {
            size_t word = i;
            while (word > 0 && text[word - 1] != U' ' && text[word - 1] != U'\n') --word;
            if (is_title_abbreviation(text.substr(word, i - word))) continue;
        }
        while (next < text.size() && (closes_sentence(text[next]) || text[next] == c)) ++next;
        if (next >= text.size() || text[next] != U' ') continue;
        while (next < text.size() && text[next] == U' ') ++next;
        if (next < text.size() && text[next] != U'\n') starts.push_back(next);
        i = next - 1;
    }
    return starts;
}

std::u32string page_text(std::string_view utf8) {
    std::u32string text = decode_utf8(utf8);
    std::u32string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == U'\r') {
            out += U'\n';
            if (i + 1 < text.size() && text[i + 1] == U'\n') ++i;
        } else {
            out += text[i];
        }
    }
    return printable(out);
}

}  // namespace rq::core
