#include "layout/column_wrap.hpp"

#include <algorithm>

#include "pdf_text.hpp"
#include "text/line_breaks.hpp"
#include "text/shaping.hpp"

namespace rq::core {
namespace {

bool closes_sentence(char32_t c) {
    return c == U'"' || c == U'\'' || c == U')' || c == U']' || c == U'\u2019' || c == U'\u201D' || c == U'\u00BB' ||
           (c >= U'\u3009' && c <= U'\u3011' && c % 2 == 1) || c == U'\uFF09' || c == U'\uFF3D' || c == U'\uFF63';
}

// Japanese and Chinese full stops, exclamation and question marks (ideographic, fullwidth, halfwidth):
// their sentences are written without a space between them. The fullwidth "．" is left out: it is also
// the decimal point of fullwidth numbers.
bool ends_cjk_sentence(char32_t c) {
    return c == U'\u3002' || c == U'\uFF01' || c == U'\uFF1F' || c == U'\uFF61';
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
    return wrap_columns(text, columns, max_lines, text::needs_shaping(text));
}

std::vector<text_span> wrap_columns(std::u32string_view text, size_t columns, size_t max_lines, bool shaped) {
    columns = std::max<size_t>(columns, 1);
    if (shaped) {
        // Other scripts: the column's width in Courier Prime 12 pt (7.2 pt a column), measured as drawn.
        return text::wrap_to_width(text, static_cast<double>(columns) * 7.2,
                                   [](std::u32string_view part) { return text_width(pdf_font::courier_prime, 12, part); },
                                   max_lines);
    }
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
        // Also the danda of Indic scripts and the Arabic question mark and full stop.
        const bool cjk = ends_cjk_sentence(c);
        if (c != U'.' && c != U'!' && c != U'?' && c != U'\u2026' && c != U'\u0964' && c != U'\u0965' && c != U'\u061F' &&
            c != U'\u06D4' && !cjk)
            continue;
        if (c == U'.') {
            size_t word = i;
            while (word > 0 && text[word - 1] != U' ' && text[word - 1] != U'\n') --word;
            if (is_title_abbreviation(text.substr(word, i - word))) continue;
        }
        while (next < text.size() && (closes_sentence(text[next]) || text[next] == c || (cjk && ends_cjk_sentence(text[next]))))
            ++next;
        if (next >= text.size() || (text[next] != U' ' && !cjk)) continue;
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

std::vector<text_span> unprinted_spans(std::u32string_view text) {
    const size_t size = text.size();
    // The notes and boneyard as written. Where a closer is missing once, it is missing for every
    // opener after it too, so a long text of unterminated openers is still read in one pass.
    std::vector<text_span> raw;
    struct kind {
        std::u32string_view open, close;
        size_t next;  // the next opener at or after the reading point
        bool closable = true;
    } kinds[] = {{U"[[", U"]]", text.find(U"[[")}, {U"/*", U"*/", text.find(U"/*")}};
    for (;;) {
        kind* first = nullptr;
        for (kind& k : kinds)
            if (k.next != std::u32string_view::npos && (!first || k.next < first->next)) first = &k;
        if (!first) break;
        const size_t open = first->next;
        const size_t close = first->closable ? text.find(first->close, open + 2) : std::u32string_view::npos;
        size_t at = open + 2;
        if (close == std::u32string_view::npos) {
            first->closable = false;
        } else {
            raw.push_back({open, close + 2});
            at = close + 2;
        }
        for (kind& k : kinds)
            if (k.next != std::u32string_view::npos && k.next < at) k.next = text.find(k.open, at);
    }
    if (raw.empty()) return {};

    std::vector<char> kept(size, 1);
    for (const text_span& span : raw) std::fill(kept.begin() + long(span.begin), kept.begin() + long(span.end), 0);
    // At each seam: spaces on both sides, or at a line's start or end, keep one side's spaces at most.
    size_t last_kept = SIZE_MAX;
    for (size_t i = 0; i < size;) {
        if (kept[i]) {
            last_kept = i++;
            continue;
        }
        size_t end = i;
        while (end < size && !kept[end]) ++end;
        const bool after_start = last_kept == SIZE_MAX || text[last_kept] == U'\n';
        const bool after_space = last_kept != SIZE_MAX && text[last_kept] == U' ';
        if ((after_start || after_space) && end < size && text[end] == U' ') {
            while (end < size && text[end] == U' ') kept[end++] = 0;
        } else if (after_space && (end == size || text[end] == U'\n')) {
            for (size_t j = last_kept; j != SIZE_MAX && kept[j] && text[j] == U' '; --j) kept[j] = 0;
        }
        i = end;
    }
    // A line left with nothing but spaces goes, with its line break (the last line with the one before it).
    size_t line_start = 0;        // the first character after the last kept line break
    size_t break_before = SIZE_MAX;  // that line break
    for (size_t i = 0; i <= size; ++i) {
        if (i < size && !(kept[i] && text[i] == U'\n')) continue;
        bool touched = false, blank = true;
        for (size_t j = line_start; j < i; ++j) {
            touched = touched || !kept[j];
            blank = blank && (!kept[j] || text[j] == U' ');
        }
        if (touched && blank) {
            std::fill(kept.begin() + long(line_start), kept.begin() + long(i), 0);
            if (i < size) {
                kept[i] = 0;
            } else if (break_before != SIZE_MAX) {
                kept[break_before] = 0;
            }
        }
        if (i < size && kept[i]) break_before = i;
        line_start = i + 1;
    }
    std::vector<text_span> spans;
    for (size_t i = 0; i < size; ++i) {
        if (kept[i]) continue;
        if (!spans.empty() && spans.back().end == i) {
            ++spans.back().end;
        } else {
            spans.push_back({i, i + 1});
        }
    }
    return spans;
}

std::u32string without_spans(std::u32string_view text, const std::vector<text_span>& spans) {
    std::u32string out;
    out.reserve(text.size());
    size_t at = 0;
    for (const text_span& span : spans) {
        out += text.substr(at, span.begin - at);
        at = span.end;
    }
    out += text.substr(std::min(at, text.size()));
    return out;
}

source_map::source_map(const std::vector<text_span>& left_out) {
    size_t removed = 0;
    for (const text_span& span : left_out) {
        const size_t at = span.begin - removed;
        removed += span.end - span.begin;
        m_shifts.emplace_back(at, removed);
    }
}

size_t source_map::operator()(size_t at) const {
    auto after = std::lower_bound(m_shifts.begin(), m_shifts.end(), at,
                                  [](const auto& shift, size_t value) { return shift.first < value; });
    return after == m_shifts.begin() ? at : at + std::prev(after)->second;
}

}  // namespace rq::core
