#include "layout/column_wrap.hpp"

#include <algorithm>

#include "pdf_text.hpp"

namespace rq::core {
namespace {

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

std::vector<text_span> wrap_columns(std::u32string_view text, size_t columns, size_t max_lines) {
    columns = std::max<size_t>(columns, 1);
    std::vector<text_span> lines;
    const size_t size = text.size();
    size_t start = 0;
    bool paragraph_start = true;  // an empty paragraph is an empty line; the spaces after a break are not
    // Each step looks no further than one line ahead, so a page's worth of a long text costs a page's worth.
    while (lines.size() < max_lines) {
        if (!paragraph_start && (start == size || text[start] == U'\n')) {
            if (start == size) break;
            ++start;
            paragraph_start = true;
            continue;
        }
        size_t limit = start;
        while (limit < size && text[limit] != U'\n' && limit - start < columns) ++limit;
        if (limit == size || text[limit] == U'\n') {
            lines.push_back({start, limit});
            if (limit == size) break;
            start = limit + 1;
            paragraph_start = true;
            continue;
        }
        // The line is full at `limit`: break at the last space up to it, or cut the word there.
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
        while (start < size && text[start] == U' ') ++start;
        paragraph_start = false;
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
