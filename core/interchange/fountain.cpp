#include "interchange/fountain.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Fountain is a line grammar: the text is normalised (BOM, line endings, tabs), notes "[[ ]]" and
// boneyard "/* */" are found once over the whole body (they keep lines together and are opaque to
// emphasis), lines are grouped into paragraphs at blank lines, and each paragraph's first line decides
// what it holds. Every step is a forward scan: no input makes it rescan what it has passed.

namespace rq::core {
namespace {

constexpr size_t npos = std::string_view::npos;

// What covers a byte. `lone_bracket` is the writer's: the "[" of a "[[" that closes nowhere, escaped so
// that it cannot pair with a "]]" written later.
enum region : uint8_t { none = 0, note = 1, boneyard = 2, lone_bracket = 4 };

// ---------------------------------------------------------------------------------------------
// Characters

bool is_ascii_punct(char c) {
    return (c >= 0x21 && c <= 0x2f) || (c >= 0x3a && c <= 0x40) || (c >= 0x5b && c <= 0x60) ||
           (c >= 0x7b && c <= 0x7e);
}

bool is_space(char c) { return c == ' ' || c == '\n'; }

// 0 when valid, else the 1-based line of the first bad sequence (CR, LF and CRLF each end a line).
size_t invalid_utf8_line(std::string_view s) {
    size_t line = 1;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            if (c == '\n' || (c == '\r' && (i + 1 == s.size() || s[i + 1] != '\n'))) ++line;
            ++i;
            continue;
        }
        size_t length = 0;
        char32_t cp = 0, least = 0;
        if ((c & 0xe0) == 0xc0) {
            length = 2, cp = c & 0x1f, least = 0x80;
        } else if ((c & 0xf0) == 0xe0) {
            length = 3, cp = c & 0x0f, least = 0x800;
        } else if ((c & 0xf8) == 0xf0) {
            length = 4, cp = c & 0x07, least = 0x10000;
        } else {
            return line;
        }
        if (i + length > s.size()) return line;
        for (size_t k = 1; k < length; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xc0) != 0x80) return line;
            cp = (cp << 6) | (d & 0x3f);
        }
        if (cp < least || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return line;
        i += length;
    }
    return 0;
}

// Decodes one code point; a bad byte reads as itself so that callers always move on.
char32_t decode(std::string_view s, size_t& i) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t length = c < 0x80 ? 1 : (c & 0xe0) == 0xc0 ? 2 : (c & 0xf0) == 0xe0 ? 3 : (c & 0xf8) == 0xf0 ? 4 : 1;
    if (i + length > s.size()) length = 1;
    char32_t cp = length == 1 ? c : length == 2 ? (c & 0x1f) : length == 3 ? (c & 0x0f) : (c & 0x07);
    for (size_t k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
    i += length;
    return cp;
}

bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; }

// 1 for a capital, 2 for a small letter, 0 otherwise: ASCII, Latin-1, Latin Extended-A, Greek and
// Cyrillic, which is where the cue rule ("a line in capitals") can be decided.
int letter_case(char32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? 1 : (c >= 'a' && c <= 'z') ? 2 : 0;
    if (c >= 0xc0 && c <= 0xde) return c == 0xd7 ? 0 : 1;
    if (c >= 0xdf && c <= 0xff) return c == 0xf7 ? 0 : 2;
    if (c >= 0x100 && c <= 0x17f) {
        if (c == 0x130 || c == 0x178) return 1;
        if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17f) return 2;
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17e)) return c % 2 ? 1 : 2;
        return c % 2 ? 2 : 1;
    }
    if (c == 0x386 || (c >= 0x388 && c <= 0x38f) || (c >= 0x391 && c <= 0x3ab)) return c == 0x38b || c == 0x38d || c == 0x3a2 ? 0 : 1;
    if (c >= 0x3ac && c <= 0x3ce) return 2;
    if (c >= 0x400 && c <= 0x42f) return 1;
    if (c >= 0x430 && c <= 0x45f) return 2;
    if ((c >= 0x460 && c <= 0x481) || (c >= 0x48a && c <= 0x4bf)) return c % 2 ? 2 : 1;
    return 0;
}

// BOM dropped, CRLF and CR made LF, a tab made four spaces.
std::string normalize(std::string_view in) {
    if (in.starts_with("\xEF\xBB\xBF")) in.remove_prefix(3);
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c == '\r') {
            out += '\n';
            if (i + 1 < in.size() && in[i + 1] == '\n') ++i;
        } else if (c == '\t') {
            out.append(4, ' ');
        } else {
            out += c;
        }
    }
    return out;
}

// Finds `pattern` at or after `from`, remembering the last hit so that calls with growing `from`
// scan each byte once in all.
class forward_finder {
public:
    forward_finder(std::string_view text, std::string_view pattern) : m_text(text), m_pattern(pattern) {}
    size_t find(size_t from) {
        if (m_exhausted) return npos;
        if (m_last != npos && m_last >= from) return m_last;
        m_last = m_text.find(m_pattern, from);
        if (m_last == npos) m_exhausted = true;
        return m_last;
    }

private:
    std::string_view m_text, m_pattern;
    size_t m_last = npos;
    bool m_exhausted = false;
};

// Marks notes and boneyard in text[from, end): a backslash before punctuation escapes it; a note ends
// at the first "]]" and may not run past a blank line (starts listed in `blank_starts`); boneyard runs
// to the first "*/" wherever it is. An opener without its closer is plain text.
void mark_regions(std::string_view text, size_t from, const std::vector<size_t>& blank_starts, std::vector<uint8_t>& mask) {
    forward_finder note_end(text, "]]"), boneyard_end(text, "*/");
    size_t next_blank = 0;
    for (size_t i = from; i < text.size();) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size() && is_ascii_punct(text[i + 1])) {
            i += 2;
            continue;
        }
        if (c == '[' && i + 1 < text.size() && text[i + 1] == '[') {
            const size_t close = note_end.find(i + 2);
            while (next_blank < blank_starts.size() && blank_starts[next_blank] <= i) ++next_blank;
            const size_t limit = next_blank < blank_starts.size() ? blank_starts[next_blank] : npos;
            if (close != npos && close < limit) {
                std::fill(mask.begin() + static_cast<std::ptrdiff_t>(i), mask.begin() + static_cast<std::ptrdiff_t>(close + 2), note);
                i = close + 2;
                continue;
            }
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            const size_t close = boneyard_end.find(i + 2);
            if (close != npos) {
                std::fill(mask.begin() + static_cast<std::ptrdiff_t>(i), mask.begin() + static_cast<std::ptrdiff_t>(close + 2), boneyard);
                i = close + 2;
                continue;
            }
        }
        ++i;
    }
}

// ---------------------------------------------------------------------------------------------
// Emphasis: "*" italic, "**" bold, "***" both, "_" underline, within a line. A run of delimiters
// opens when the next character is not a space and closes when the previous one is not; a run that
// can do both closes first. Each kind matches against its own stack of open runs, innermost first, so
// the work is linear in the line.

struct inline_text {
    std::string text;
    std::vector<text_style> styles;
};

struct delimiter {
    size_t at = 0;        // in the raw text
    uint32_t count = 0;   // 0: a line break, which closes nothing and forgets open runs
    char ch = 0;
    size_t chars_before = 0;  // text characters before it: a pair must hold at least one
    bool can_open = false, can_close = false;
    uint32_t used_left = 0, used_right = 0;  // characters spent closing (left end) and opening (right end)
    size_t out_begin = 0, out_end = 0;       // code points of its literal remainder in the output
};

struct emphasis_match {
    size_t opener, closer;
    unsigned marks;
};

std::vector<text_style> styles_from_events(std::vector<std::pair<size_t, int>> events) {
    // events: (position, +bit or -bit)
    std::sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<text_style> styles;
    std::array<int, 3> open = {0, 0, 0};
    size_t last = 0;
    auto current = [&] {
        unsigned marks = 0;
        for (int k = 0; k < 3; ++k)
            if (open[static_cast<size_t>(k)] > 0) marks |= 1u << k;
        return marks;
    };
    for (size_t e = 0; e < events.size();) {
        const size_t at = events[e].first;
        const unsigned marks = current();
        if (marks && at > last) {
            if (!styles.empty() && styles.back().end == last && styles.back().marks == marks)
                styles.back().end = at;
            else
                styles.push_back({last, at, marks});
        }
        for (; e < events.size() && events[e].first == at; ++e) {
            const int bit = events[e].second;
            const size_t k = bit > 0 ? static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(bit)))
                                     : static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(-bit)));
            open[k] += bit > 0 ? 1 : -1;
        }
        last = at;
    }
    return styles;
}

// Each mark's stretches without spaces at their ends, as the writer can put them back.
std::vector<text_style> trim_styles(const std::vector<text_style>& styles, const std::vector<bool>& space) {
    std::vector<std::pair<size_t, int>> events;
    for (unsigned bit = 1; bit <= 4; bit <<= 1) {
        for (size_t k = 0; k < styles.size();) {
            if (!(styles[k].marks & bit)) {
                ++k;
                continue;
            }
            size_t begin = styles[k].begin, end = styles[k].end;
            for (++k; k < styles.size() && styles[k].begin == end && (styles[k].marks & bit); ++k) end = styles[k].end;
            while (begin < end && space[begin]) ++begin;
            while (end > begin && space[end - 1]) --end;
            if (begin == end) continue;
            events.emplace_back(begin, static_cast<int>(bit));
            events.emplace_back(end, -static_cast<int>(bit));
        }
    }
    return styles_from_events(std::move(events));
}

inline_text parse_inline(std::string_view raw, const uint8_t* mask) {
    const size_t n = raw.size();
    std::vector<delimiter> delimiters;
    size_t chars = 0;
    for (size_t i = 0; i < n;) {
        if (mask[i]) {
            ++i, ++chars;
            continue;
        }
        const char c = raw[i];
        if (c == '\n') {
            delimiters.push_back({i, 0, '\n'});
            ++i, ++chars;
        } else if (c == '\\' && i + 1 < n && !mask[i + 1] && is_ascii_punct(raw[i + 1])) {
            i += 2, ++chars;
        } else if (c == '*' || c == '_') {
            size_t j = i;
            while (j < n && raw[j] == c && !mask[j]) ++j;
            delimiter d{i, static_cast<uint32_t>(j - i), c, chars};
            d.can_open = j < n && !is_space(raw[j]);
            d.can_close = i > 0 && !is_space(raw[i - 1]);
            delimiters.push_back(d);
            i = j;
        } else {
            ++i, ++chars;
        }
    }

    std::vector<emphasis_match> matches;
    struct open_run {
        size_t index;
        uint32_t remaining;
    };
    std::vector<open_run> stars, underscores;
    for (size_t t = 0; t < delimiters.size(); ++t) {
        auto& d = delimiters[t];
        if (d.count == 0) {
            stars.clear();
            underscores.clear();
            continue;
        }
        auto& stack = d.ch == '*' ? stars : underscores;
        uint32_t left = d.count;
        if (d.can_close) {
            while (left && !stack.empty() && delimiters[stack.back().index].chars_before < d.chars_before) {
                auto& top = stack.back();
                uint32_t m = std::min(left, top.remaining);
                unsigned marks = text_style::underline;
                if (d.ch == '*') {
                    m = std::min(m, 3u);
                    marks = m == 1 ? text_style::italic : m == 2 ? text_style::bold : text_style::bold | text_style::italic;
                }
                matches.push_back({top.index, t, marks});
                delimiters[top.index].used_right += m;
                d.used_left += m;
                top.remaining -= m;
                left -= m;
                if (!top.remaining) stack.pop_back();
            }
        }
        if (left && d.can_open) stack.push_back({t, left});
    }

    inline_text out;
    out.text.reserve(n);
    if (matches.empty()) {
        // No emphasis: the text is the raw text with its escapes resolved.
        for (size_t i = 0; i < n;) {
            const size_t slash = raw.find('\\', i);
            if (slash == npos) {
                out.text.append(raw.substr(i));
                break;
            }
            out.text.append(raw.substr(i, slash - i));
            const bool escape = !mask[slash] && slash + 1 < n && !mask[slash + 1] && is_ascii_punct(raw[slash + 1]);
            out.text += raw[escape ? slash + 1 : slash];
            i = slash + (escape ? 2 : 1);
        }
        return out;
    }
    size_t cp = 0;
    std::vector<bool> space;  // per code point, to trim the styles
    auto put = [&](char c) {
        out.text += c;
        if (!is_continuation_byte(c)) {
            ++cp;
            space.push_back(is_space(c));
        }
    };
    size_t t = 0;
    for (size_t i = 0; i < n;) {
        while (t < delimiters.size() && delimiters[t].count == 0 && delimiters[t].at < i) ++t;
        if (t < delimiters.size() && delimiters[t].at == i && delimiters[t].count) {
            auto& d = delimiters[t++];
            d.out_begin = cp;
            for (uint32_t k = d.used_left + d.used_right; k < d.count; ++k) put(d.ch);
            d.out_end = cp;
            i += d.count;
        } else if (!mask[i] && raw[i] == '\\' && i + 1 < n && !mask[i + 1] && is_ascii_punct(raw[i + 1])) {
            put(raw[i + 1]);
            i += 2;
        } else {
            put(raw[i]);
            ++i;
        }
    }
    if (!matches.empty()) {
        std::vector<std::pair<size_t, int>> events;
        for (const auto& m : matches) {
            for (unsigned bit = 1; bit <= 4; bit <<= 1) {
                if (!(m.marks & bit)) continue;
                events.emplace_back(delimiters[m.opener].out_end, static_cast<int>(bit));
                events.emplace_back(delimiters[m.closer].out_begin, -static_cast<int>(bit));
            }
        }
        out.styles = trim_styles(styles_from_events(std::move(events)), space);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// The body

struct line_info {
    size_t begin = 0, end = 0;
    bool continued = false;  // starts inside a note or boneyard begun on an earlier line
    bool empty = false;      // stands for an empty line inside its block ("  ", or blank inside a note)
};

class body_reader {
public:
    body_reader(std::string_view text, size_t from) : m_text(text), m_mask(text.size(), none) {
        std::vector<size_t> blank_starts;
        for (size_t at = from; at <= text.size();) {
            size_t end = text.find('\n', at);
            if (end == npos) end = text.size();
            m_lines.push_back({at, end});
            if (whitespace_only(at, end) && end - at != 2) blank_starts.push_back(at);
            if (end == text.size()) break;
            at = end + 1;
        }
        mark_regions(text, from, blank_starts, m_mask);
        bool previous_content = false;
        for (auto& line : m_lines) {
            line.continued = line.begin > from && m_mask[line.begin - 1] != none;
            const bool blank_looking = whitespace_only(line.begin, line.end);
            const bool two_spaces = line.end - line.begin == 2 && blank_looking;
            if (line.continued) {
                line.empty = blank_looking;  // spaces alone inside a note or boneyard say nothing
            } else {
                line.empty = two_spaces && previous_content;
            }
            previous_content = line.continued || !blank_looking || line.empty;
        }
    }

    std::vector<script_block> read() {
        for (size_t i = 0; i < m_lines.size();) {
            if (is_blank(i)) {
                ++i;
                continue;
            }
            size_t end = i;
            while (end < m_lines.size() && !is_blank(end)) ++end;
            for (size_t at = i; at < end;) at = read_element(at, end);
            i = end;
        }
        return std::move(m_blocks);
    }

private:
    struct builder {
        std::string raw;
        std::vector<uint8_t> mask;
    };

    bool whitespace_only(size_t b, size_t e) const {
        for (size_t i = b; i < e; ++i)
            if (m_text[i] != ' ') return false;
        return true;
    }
    bool is_blank(size_t i) const {
        const auto& l = m_lines[i];
        return !l.continued && !l.empty && whitespace_only(l.begin, l.end);
    }
    bool plain(size_t i) const { return m_mask[i] == none; }
    // The first character from b that is no unmasked space, or e.
    size_t skip_spaces(size_t b, size_t e) const {
        while (b < e && m_text[b] == ' ' && plain(b)) ++b;
        return b;
    }
    size_t trim_end(size_t b, size_t e) const {
        while (e > b && m_text[e - 1] == ' ' && plain(e - 1)) --e;
        return e;
    }
    bool escaped(size_t at, size_t floor) const {
        size_t slashes = 0;
        while (at > floor && m_text[at - 1] == '\\' && plain(at - 1)) --at, ++slashes;
        return slashes % 2 == 1;
    }
    bool plain_char(size_t at, size_t e, char c) const { return at < e && m_text[at] == c && plain(at); }

    void add(builder& b, size_t from, size_t to) const {
        b.raw.append(m_text.substr(from, to - from));
        b.mask.insert(b.mask.end(), m_mask.begin() + static_cast<std::ptrdiff_t>(from), m_mask.begin() + static_cast<std::ptrdiff_t>(to));
    }
    void add_line_break(builder& b, size_t line) const {
        b.raw += '\n';
        b.mask.push_back(m_mask[m_lines[line].begin - 1]);
    }
    // A whole line as it stands (or nothing for an empty one), after a line break.
    void add_raw_line(builder& b, size_t line) const {
        add_line_break(b, line);
        if (!m_lines[line].empty) add(b, m_lines[line].begin, m_lines[line].end);
    }
    // Lines from `at` that continue a note or boneyard join the block.
    size_t absorb(builder& b, size_t at, size_t end) const {
        for (; at < end && m_lines[at].continued; ++at) add_raw_line(b, at);
        return at;
    }
    void emit(const builder& b, script_block block) {
        auto parsed = parse_inline(b.raw, b.mask.data());
        if (parsed.text.empty()) return;  // an empty line or marker alone holds nothing to keep
        block.text = std::move(parsed.text);
        block.styles = std::move(parsed.styles);
        m_blocks.push_back(std::move(block));
    }
    static script_block typed(const char* type) {
        script_block block;
        block.type = type;
        return block;
    }

    bool heading_prefix(size_t b, size_t e) const {
        static constexpr std::string_view prefixes[] = {"int./ext", "int/ext", "i/e", "int", "ext", "est"};
        for (const auto prefix : prefixes) {
            if (e - b <= prefix.size()) continue;
            bool same = true;
            for (size_t k = 0; k < prefix.size() && same; ++k) {
                const char c = m_text[b + k];
                same = plain(b + k) && (c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c) == prefix[k];
            }
            if (!same) continue;
            const size_t after = b + prefix.size();
            if ((m_text[after] == '.' || m_text[after] == ' ') && plain(after)) return skip_spaces(after + 1, e) < e;
        }
        return false;
    }
    // Letters outside notes: whether there is a capital and whether there is a small letter.
    std::pair<bool, bool> letter_cases(size_t b, size_t e) const {
        bool upper = false, lower = false;
        for (size_t i = b; i < e;) {
            const bool masked = !plain(i);
            const int kind = letter_case(decode(m_text, i));
            if (masked) continue;
            upper |= kind == 1;
            lower |= kind == 2;
        }
        return {upper, lower};
    }
    bool transition_line(size_t b, size_t e) const {
        if (e - b < 3 || m_text.substr(e - 3, 3) != "TO:" || !plain(e - 1)) return false;
        return !letter_cases(b, e).second;
    }
    bool cue_line(size_t b, size_t e) const {
        size_t name_end = b;
        while (name_end < e && !(m_text[name_end] == '(' && plain(name_end))) ++name_end;
        const auto [upper, lower] = letter_cases(b, name_end);
        return upper && !lower;
    }
    bool centered_line(size_t b, size_t e) const {
        return e - b >= 2 && plain_char(b, e, '>') && m_text[e - 1] == '<' && plain(e - 1) && !escaped(e - 1, b);
    }

    // A heading's text from [b, e), its "#12A#" scene number taken off the end.
    void emit_heading(builder& b, script_block block, size_t from, size_t to, size_t next, size_t end, size_t& at) {
        to = trim_end(from, to);
        if (to - from >= 3 && m_text[to - 1] == '#' && plain(to - 1)) {
            size_t k = to - 1;
            while (k > from) {
                const char c = m_text[k - 1];
                if (!plain(k - 1) || !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' || c == '-')) break;
                --k;
            }
            if (k > from && k < to - 1 && m_text[k - 1] == '#' && plain(k - 1) && !escaped(k - 1, from)) {
                block.scene_number = std::string(m_text.substr(k, to - 1 - k));
                to = trim_end(from, k - 1);
            }
        }
        add(b, skip_spaces(from, to), to);
        at = absorb(b, next, end);
        emit(b, std::move(block));
    }

    // Reads the element that starts at line `i` of the paragraph [i, end); returns the next line.
    size_t read_element(size_t i, size_t end) {
        const auto& first = m_lines[i];
        const size_t b = skip_spaces(first.begin, first.end);
        const size_t e = trim_end(b, first.end);
        builder out;

        // A note or boneyard that is the whole paragraph is kept as action.
        if (b < e && !plain(b)) {
            const size_t last_end = trim_end(m_lines[end - 1].begin, m_lines[end - 1].end);
            bool whole = true;
            for (size_t k = b; k < last_end && whole; ++k) whole = !plain(k);
            if (whole) return read_action(i, end, first.begin);
        }
        const char c = b < e && plain(b) ? m_text[b] : '\0';
        if (c == '!') return read_action(i, end, b + 1);
        if (c == '@') return read_speech(i, end, b + 1, e);
        if (c == '=') {
            if (e - b >= 3 && std::all_of(m_text.begin() + static_cast<std::ptrdiff_t>(b), m_text.begin() + static_cast<std::ptrdiff_t>(e), [](char x) { return x == '='; })) {
                auto block = typed("horizontalRule");
                block.page_break = true;
                m_blocks.push_back(std::move(block));
                return i + 1;
            }
            auto block = typed("paragraph");
            block.synopsis = true;
            add(out, skip_spaces(b + 1, e), e);
            const size_t next = absorb(out, i + 1, end);
            emit(out, std::move(block));
            return next;
        }
        if (c == '#') {
            size_t k = b;
            while (k < e && k - b < 6 && m_text[k] == '#' && plain(k)) ++k;
            auto block = typed("heading");
            block.level = static_cast<int>(k - b);
            add(out, skip_spaces(k, e), e);
            const size_t next = absorb(out, i + 1, end);
            emit(out, std::move(block));
            return next;
        }
        if (c == '~') return read_marked_lines(i, end, false);
        if (c == '>') {
            if (centered_line(b, e)) return read_marked_lines(i, end, true);
            auto block = typed("transition");
            add(out, skip_spaces(b + 1, e), e);
            const size_t next = absorb(out, i + 1, end);
            emit(out, std::move(block));
            return next;
        }
        if (c == '.' && b + 1 < e && m_text[b + 1] != '.' && m_text[b + 1] != ' ') {
            size_t next = i;
            emit_heading(out, typed("sceneHeading"), b + 1, e, i + 1, end, next);
            return next;
        }
        size_t next = i + 1;
        while (next < end && m_lines[next].continued) ++next;
        if (next == end) {
            if (heading_prefix(b, e)) {
                emit_heading(out, typed("sceneHeading"), b, e, i + 1, end, next);
                return next;
            }
            if (transition_line(b, e)) {
                add(out, b, e);
                next = absorb(out, i + 1, end);
                emit(out, typed("transition"));
                return next;
            }
        } else if (cue_line(b, e) && !heading_prefix(b, e)) {
            return read_speech(i, end, b, e);
        }
        return read_action(i, end, first.begin);
    }

    size_t read_action(size_t i, size_t end, size_t from) {
        builder out;
        if (!m_lines[i].empty) add(out, from, m_lines[i].end);
        for (size_t k = i + 1; k < end; ++k) add_raw_line(out, k);
        emit(out, typed("action"));
        return end;
    }

    // Lyrics ("~") or centred ("> <") lines, one block while the lines keep the form.
    size_t read_marked_lines(size_t i, size_t end, bool centered) {
        builder out;
        size_t k = i;
        for (; k < end; ++k) {
            const auto& line = m_lines[k];
            if (line.continued) {
                add_raw_line(out, k);
                continue;
            }
            const size_t b = skip_spaces(line.begin, line.end);
            const size_t e = trim_end(b, line.end);
            if (centered ? !centered_line(b, e) : !plain_char(b, e, '~')) break;
            if (k > i) add_line_break(out, k);
            if (centered) {
                const size_t inner = skip_spaces(b + 1, e - 1);
                add(out, inner, trim_end(inner, e - 1));
            } else {
                add(out, skip_spaces(b + 1, line.end), line.end);
            }
        }
        auto block = typed("action");
        (centered ? block.centered : block.lyrics) = true;
        emit(out, std::move(block));
        return k;
    }

    // A cue from [nb, ne) on line i, then its parentheticals and dialogue to the paragraph's end.
    size_t read_speech(size_t i, size_t end, size_t nb, size_t ne) {
        nb = skip_spaces(nb, ne);
        auto cue = typed("character");
        if (ne > nb && m_text[ne - 1] == '^' && plain(ne - 1) && !escaped(ne - 1, nb)) {
            cue.dual = true;
            ne = trim_end(nb, ne - 1);
        }
        if (nb == ne) return read_action(i, end, m_lines[i].begin);
        builder out;
        add(out, nb, ne);
        size_t k = absorb(out, i + 1, end);
        emit(out, std::move(cue));

        enum class kind { nothing, dialogue, lyrics } open = kind::nothing;
        builder speech;
        auto flush = [&] {
            if (open == kind::nothing) return;
            auto block = typed("dialogue");
            block.lyrics = open == kind::lyrics;
            emit(speech, std::move(block));
            speech = {};
            open = kind::nothing;
        };
        // An empty line that would end one kind of speech for another is left out: it would leave
        // an empty block between the two, and the writer could not keep them apart.
        auto continue_as = [&](kind wanted, size_t line, bool empty) {
            if (empty && open != kind::nothing && open != wanted) return;
            if (open == wanted) {
                add_line_break(speech, line);
            } else {
                flush();
                open = wanted;
            }
        };
        while (k < end) {
            const auto& line = m_lines[k];
            if (line.empty) {
                continue_as(kind::dialogue, k, true);
                k = absorb(speech, k + 1, end);
                continue;
            }
            const size_t b = skip_spaces(line.begin, line.end);
            const size_t e = trim_end(b, line.end);
            if (plain_char(b, e, '(')) {
                flush();
                builder paren;
                add(paren, b, e);
                k = absorb(paren, k + 1, end);
                emit(paren, typed("parenthetical"));
            } else if (plain_char(b, e, '~')) {
                const size_t from = skip_spaces(b + 1, line.end);
                continue_as(kind::lyrics, k, from == line.end);
                add(speech, from, line.end);
                k = absorb(speech, k + 1, end);
            } else {
                continue_as(kind::dialogue, k, false);
                add(speech, b, line.end);
                k = absorb(speech, k + 1, end);
            }
        }
        flush();
        return end;
    }

    std::string_view m_text;
    std::vector<uint8_t> m_mask;
    std::vector<line_info> m_lines;
    std::vector<script_block> m_blocks;
};

std::vector<script_block> read_body(std::string_view normalized, size_t from) {
    if (from >= normalized.size()) return {};
    return body_reader(normalized, from).read();
}

// ---------------------------------------------------------------------------------------------
// The title page: "Key: value" lines, values possibly on indented lines below, up to a blank line.

struct title_key {
    std::string_view name;  // as written
    std::string title_page::*field;
};
constexpr std::array<title_key, 8> title_keys = {{
    {"Title", &title_page::title},
    {"Credit", &title_page::credit},
    {"Author", &title_page::author},
    {"Source", &title_page::source},
    {"Draft date", &title_page::draft_date},
    {"Contact", &title_page::contact},
    {"Copyright", &title_page::copyright},
    {"Notes", &title_page::notes},
}};

std::string lower_ascii(std::string_view s) {
    std::string out(s);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// The key of a "Key: value" line, or empty.
std::string_view key_of(std::string_view line) {
    if (line.empty() || !((line[0] >= 'A' && line[0] <= 'Z') || (line[0] >= 'a' && line[0] <= 'z'))) return {};
    for (size_t i = 1; i < line.size(); ++i) {
        const char c = line[i];
        if (c == ':') return line.substr(0, i);
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' || c == '_')) return {};
    }
    return {};
}

std::string title_value_text(std::string_view value) {
    std::vector<uint8_t> mask(value.size(), none);
    mark_regions(value, 0, {}, mask);
    return parse_inline(value, mask.data()).text;
}

// Reads the title page at the top of `text`; returns where the body starts (0 when there is none).
size_t read_title_page(std::string_view text, title_page& page) {
    size_t at = 0;
    struct entry {
        std::string_view key;
        std::string value;
    };
    std::vector<entry> entries;
    bool known = false;
    // Leading blank lines do not count.
    while (at < text.size()) {
        const size_t end = std::min(text.find('\n', at), text.size());
        if (!trim(text.substr(at, end - at)).empty()) break;
        at = end + 1;
    }
    size_t body = at;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == npos) end = text.size();
        const std::string_view line = text.substr(at, end - at);
        body = std::min(end + 1, text.size());
        if (trim(line).empty()) break;
        const std::string_view key = key_of(line);
        if (!key.empty()) {
            const std::string name = lower_ascii(key);
            known |= name == "authors" || std::any_of(title_keys.begin(), title_keys.end(), [&](const auto& k) { return lower_ascii(k.name) == name; });
            entries.push_back({key, std::string(trim(line.substr(key.size() + 1)))});
        } else if (line.starts_with("   ") && !entries.empty()) {
            auto& value = entries.back().value;
            if (!value.empty()) value += '\n';
            value += trim(line);
        } else {
            return 0;
        }
        at = end + 1;
    }
    if (!known) return 0;
    auto append = [](std::string& field, std::string_view value) {
        if (value.empty()) return;
        if (!field.empty()) field += '\n';
        field += value;
    };
    for (const auto& e : entries) {
        const std::string name = lower_ascii(e.key);
        const std::string value = title_value_text(e.value);
        auto key = std::find_if(title_keys.begin(), title_keys.end(), [&](const auto& k) { return lower_ascii(k.name) == name; });
        if (name == "authors") key = title_keys.begin() + 2;
        if (key != title_keys.end()) {
            append(page.*(key->field), value);
        } else if (!value.empty()) {
            // A key without a field of its own keeps its line in the notes.
            append(page.notes, std::string(e.key) + ": " + value);
        }
    }
    return body;
}

// ---------------------------------------------------------------------------------------------
// Writing. Each block goes out in its plain form when that reads back as the block, else in a forced
// form ("!", ".", "@", ">"): the writer reads what it writes instead of predicting the reader. Text is
// escaped (a backslash doubled, "\*", "\_"), notes and boneyard go out as they stand, and emphasis
// becomes markers placed where the reader will take them as such.

// The styles as sorted runs that do not overlap (the editor may hand them in any order).
std::vector<text_style> canonical_styles(const std::vector<text_style>& styles) {
    std::vector<std::pair<size_t, int>> events;
    for (const auto& s : styles) {
        if (s.end <= s.begin) continue;
        for (unsigned bit = 1; bit <= 4; bit <<= 1) {
            if (!(s.marks & bit)) continue;
            events.emplace_back(s.begin, static_cast<int>(bit));
            events.emplace_back(s.end, -static_cast<int>(bit));
        }
    }
    return styles_from_events(std::move(events));
}

// Where the marks change: entry k counts the code points in (0, k] whose marks differ from the one
// before, so that a stretch [a, b] carries one set of marks when entries a and b are equal.
std::vector<size_t> mark_changes(std::string_view text, const std::vector<text_style>& runs) {
    std::vector<size_t> changes;
    changes.reserve(text.size() + 1);
    size_t run = 0, count = 0;
    unsigned previous = 0;
    for (size_t cp = 0, i = 0; i <= text.size(); ++i) {
        if (i < text.size() && is_continuation_byte(text[i])) continue;
        while (run < runs.size() && runs[run].end <= cp) ++run;
        const unsigned marks = run < runs.size() && runs[run].begin <= cp ? runs[run].marks : 0u;
        if (cp > 0 && marks != previous) ++count;
        changes.push_back(count);
        previous = marks;
        ++cp;
    }
    return changes;
}

// How the writer takes a "[[ ]]" that spans an empty line (written as two spaces inside a note). The
// text does not say how the reader met that line: two spaces keep a note going, but a truly blank line
// inside a boneyard that opened within the "[[ ]]" stops it, and that reading is kept only by writing
// the "[[" as text. Where both readings are possible, `across` keeps every note, `guess` stops a note
// when a boneyard runs on past its close into another line, and `listed` takes the choice for each
// such note in turn from `stop` (beyond it, the guess or, with `keep_beyond`, the note kept).
struct note_choices {
    enum class mode { across, guess, listed } how = mode::across;
    std::vector<bool> stop;
    bool keep_beyond = false;
    size_t asked = 0;  // such notes met so far

    bool next(bool guessed) {
        const size_t n = asked++;
        if (how == mode::listed) return n < stop.size() ? stop[n] : !keep_beyond && guessed;
        return how == mode::guess && guessed;
    }
};

struct regions {
    std::vector<uint8_t> mask;
    std::vector<bool> opens;  // where each note or boneyard starts, to tell two that touch apart
};

// Notes and boneyard in plain text, found as the reader will find them once written. A note or
// boneyard with a mark starting or ending inside it cannot be written as one (nothing inside is read
// as a marker): its opener is escaped, and the scan goes on inside it, where the reader will look for
// the next opener.
regions text_regions(std::string_view text, const std::vector<text_style>& runs, note_choices& choices) {
    std::vector<uint8_t> mask(text.size(), none);
    std::vector<bool> opens(text.size(), false);
    const auto changes = mark_changes(text, runs);
    std::vector<size_t> cp_of;  // the code point each byte belongs to
    cp_of.reserve(text.size());
    for (size_t i = 0, cp = 0; i < text.size(); ++i) {
        if (i > 0 && !is_continuation_byte(text[i])) ++cp;
        cp_of.push_back(cp);
    }
    auto uniform = [&](size_t b, size_t e) { return changes[cp_of[b]] == changes[cp_of[e - 1]]; };
    forward_finder note_end(text, "]]"), boneyard_end(text, "*/"), empty_line(text, "\n\n");
    // Scanning on from `from` as the reader would, up to a "[["'s `close`: whether a boneyard opening
    // before the close holds an empty line before it (the reader may have stopped the note there), and
    // whether a boneyard runs on past the close into another line (lines after the "]]" that only a
    // boneyard keeps as they are). "[["s before the first "/*" share the answer.
    struct evidence {
        bool blank = false, crossed = false;
    };
    size_t asked_close = npos, first_opener = 0;
    evidence answer;
    auto boneyard_evidence = [&](size_t from, size_t close) {
        if (close == asked_close && from <= first_opener) return answer;
        asked_close = close;
        first_opener = std::min(text.find("/*", from), close);
        answer = {};
        for (size_t open = first_opener; open < close && !answer.crossed;) {
            const size_t end = text.find("*/", open + 2);
            if (end == npos) break;
            if (!uniform(open, end + 2)) {
                open = std::min(text.find("/*", open + 1), close);
                continue;
            }
            answer.blank |= text.find("\n\n", open + 2) < std::min(end, close);
            answer.crossed = end + 2 > close && text.find('\n', close + 2) < end;
            open = std::min(text.find("/*", end + 2), close);
        }
        return answer;
    };
    size_t chosen_close = npos;
    bool chosen_stop = false;
    for (size_t i = 0; i + 1 < text.size();) {
        if (text[i] == '[' && text[i + 1] == '[') {
            const size_t close = note_end.find(i + 2);
            bool stopped = false;
            if (close != npos && uniform(i, close + 2) && empty_line.find(i + 2) < close) {
                const auto [blank, crossed] = boneyard_evidence(i + 2, close);
                // The "[["s of a run like "[[[" share their close, and the reader stops all or none.
                if (blank && close != chosen_close) chosen_stop = choices.next(crossed), chosen_close = close;
                stopped = blank && chosen_stop;
            }
            if (close == npos || stopped || !uniform(i, close + 2)) {
                mask[i] = lone_bracket;
                ++i;
                continue;
            }
            std::fill(mask.begin() + static_cast<std::ptrdiff_t>(i), mask.begin() + static_cast<std::ptrdiff_t>(close + 2), note);
            opens[i] = true;
            i = close + 2;
        } else if (text[i] == '/' && text[i + 1] == '*') {
            const size_t close = boneyard_end.find(i + 2);
            if (close == npos || !uniform(i, close + 2)) {
                ++i;  // its "*" is escaped anyway
                continue;
            }
            std::fill(mask.begin() + static_cast<std::ptrdiff_t>(i), mask.begin() + static_cast<std::ptrdiff_t>(close + 2), boneyard);
            opens[i] = true;
            i = close + 2;
        } else {
            ++i;
        }
    }
    return {std::move(mask), std::move(opens)};
}

struct unit {
    size_t begin, end;  // bytes of the text
    unsigned marks;
    bool space;
    bool region;
};

class line_encoder {
public:
    explicit line_encoder(std::string& out) : m_out(out) {}

    // Emits the markers between two units; `previous_space` and `next_space` are true at the line's ends.
    void boundary(bool previous_space, unsigned wanted, bool next_space, bool after_slash = false) {
        constexpr unsigned both = text_style::bold | text_style::italic;
        const unsigned want = wanted & both;
        unsigned current = 0;
        for (const unsigned e : m_stack) current |= e;
        size_t closes = 0, opens = 0;
        if (current != want) {
            size_t keep = 0;
            while (keep < m_stack.size() && (m_stack[keep] & ~want) == 0) ++keep;
            unsigned kept = 0;
            for (size_t k = 0; k < keep; ++k) kept |= m_stack[k];
            const unsigned top = m_stack.empty() ? 0 : m_stack.back();
            if (keep + 1 == m_stack.size() && top == both && (top & want) && (kept | (top & want)) == want) {
                // Close one mark of a "***" run; the reader takes it from the same run.
                closes = size_of(top & ~want);
                m_stack.back() = top & want;
            } else {
                unsigned opening = want & ~kept;
                // A run between two letters would close first: close everything and open afresh.
                if (opening && !previous_space && !next_space) keep = 0, kept = 0, opening = want;
                if (next_space) opening = 0;  // opened at the next letter instead
                for (size_t k = keep; k < m_stack.size(); ++k) closes += size_of(m_stack[k]);
                m_stack.resize(keep);
                if (opening) {
                    opens = size_of(opening);
                    m_stack.push_back(opening);
                }
            }
        }
        const bool under = wanted & text_style::underline;
        const bool close_under = m_underline && !under;
        const bool open_under = !m_underline && under && !next_space;
        // "/" then a marker would open boneyard.
        if (after_slash && (closes || (opens && !close_under))) m_out.insert(m_out.size() - 1, "\\");
        m_out.append(closes, '*');
        if (close_under) m_out += '_';
        m_out.append(opens, '*');
        if (open_under) m_out += '_';
        m_underline = (m_underline && !close_under) || open_under;
    }

private:
    static size_t size_of(unsigned marks) {
        return ((marks & text_style::italic) ? 1 : 0) + ((marks & text_style::bold) ? 2 : 0);
    }
    std::string& m_out;
    std::vector<unsigned> m_stack;
    bool m_underline = false;
};

void append_escaped(std::string& out, std::string_view text, const std::vector<uint8_t>& mask, size_t b, size_t e) {
    for (size_t i = b; i < e; ++i) {
        // Runs of ordinary characters go out at once.
        size_t plain_end = i;
        while (plain_end < e && mask[plain_end] == none && text[plain_end] != '\\' && text[plain_end] != '*' && text[plain_end] != '_')
            ++plain_end;
        if (plain_end > i) {
            out.append(text.substr(i, plain_end - i));
            i = plain_end - 1;
            continue;
        }
        const char c = text[i];
        if (mask[i] == note || mask[i] == boneyard) {
            out += c;
            // An empty line inside a note is written as two spaces, or it would end the note.
            if (c == '\n' && mask[i] == note && i + 1 < e && text[i + 1] == '\n') out += "  ";
            continue;
        }
        if (c == '\\' || c == '*' || c == '_' || (c == '[' && mask[i] == lone_bracket)) out += '\\';
        out += c;
    }
}

// The text with its emphasis as Fountain lines: one string per line that starts outside a note or
// boneyard (lines inside one stay inside their string, after a "\n").
std::vector<std::string> encode_text(std::string_view text, const std::vector<text_style>& styles,
                                     note_choices* choices = nullptr) {
    const auto runs = canonical_styles(styles);
    note_choices across;
    const auto [mask, opens] = text_regions(text, runs, choices ? *choices : across);
    std::vector<std::string> lines;
    size_t run = 0, cp = 0;
    auto marks_at = [&](size_t index) {
        while (run < runs.size() && runs[run].end <= index) ++run;
        return run < runs.size() && runs[run].begin <= index ? runs[run].marks : 0u;
    };
    std::vector<unit> units;
    for (size_t lb = 0; lb <= text.size();) {
        size_t le = lb;
        while (le < text.size() && !(text[le] == '\n' && mask[le] != note && mask[le] != boneyard)) ++le;
        // Units: runs of characters alike in marks and spacing; a note or boneyard is one unit.
        units.clear();
        bool styled = false;
        for (size_t i = lb; i < le;) {
            const size_t start = i;
            const unsigned marks = marks_at(cp);
            styled |= marks != 0;
            if (mask[i] == note || mask[i] == boneyard) {
                const uint8_t kind = mask[i];
                while (i < le && mask[i] == kind && (i == start || !opens[i])) {
                    if (!is_continuation_byte(text[i])) ++cp;
                    ++i;
                }
                units.push_back({start, i, marks, false, true});
                continue;
            }
            const bool space = text[i] == ' ';
            decode(text, i);
            ++cp;
            if (!units.empty() && !units.back().region && units.back().space == space && units.back().marks == marks)
                units.back().end = i;
            else
                units.push_back({start, i, marks, space, false});
        }
        std::string line;
        if (!styled) {
            append_escaped(line, text, mask, lb, le);
        } else {
            // A mark never starts or ends on a space: the delimiter would not be read as one.
            for (unsigned bit = 1; bit <= 4; bit <<= 1) {
                for (size_t k = 0; k < units.size();) {
                    if (!(units[k].marks & bit)) {
                        ++k;
                        continue;
                    }
                    size_t s = k;
                    while (k < units.size() && (units[k].marks & bit)) ++k;
                    size_t z = k;
                    while (s < z && units[s].space) units[s++].marks &= ~bit;
                    while (z > s && units[z - 1].space) units[--z].marks &= ~bit;
                }
            }
            line_encoder encoder(line);
            bool previous_space = true, after_slash = false;
            for (const auto& u : units) {
                encoder.boundary(previous_space, u.marks, u.space, after_slash);
                append_escaped(line, text, mask, u.begin, u.end);
                previous_space = u.space;
                after_slash = !u.region && text[u.end - 1] == '/';
            }
            encoder.boundary(previous_space, 0, true, after_slash);
        }
        lines.push_back(std::move(line));
        if (le >= text.size()) break;
        ++cp;  // the line break
        lb = le + 1;
    }
    return lines;
}

std::string join(const std::vector<std::string>& lines) {
    std::string out;
    for (size_t k = 0; k < lines.size(); ++k) {
        if (k) out += '\n';
        out += lines[k];
    }
    return out;
}

bool whitespace_only(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' '; });
}

// Whether `got` reads as `want`, or only their first `count` blocks when it is given.
bool same_shape(const std::vector<script_block>& got, const std::vector<script_block>& want, size_t count = npos) {
    if (count == npos ? got.size() != want.size() : got.size() < count || want.size() < count) return false;
    for (size_t k = 0; k < std::min(got.size(), count); ++k) {
        const auto& a = got[k];
        const auto& b = want[k];
        if (a.type != b.type || a.text != b.text || a.scene_number != b.scene_number || a.dual != b.dual ||
            a.centered != b.centered || a.lyrics != b.lyrics || a.page_break != b.page_break ||
            a.synopsis != b.synopsis || a.level != b.level)
            return false;
    }
    return true;
}

bool reads_as_title_page(const std::string& paragraph) {
    // Most paragraphs show on their first line that they are none.
    const std::string_view first = std::string_view(paragraph).substr(0, paragraph.find_first_of("\r\n"));
    if (!first.empty() && first[0] != ' ' && key_of(first).empty()) return false;
    title_page ignored;
    const std::string text = normalize(paragraph);
    return read_title_page(text, ignored) != 0;
}

// The first candidate that reads back as `want`, or as its first `count` blocks (and, at the top of a
// file without a title page, is not taken for one), or null.
const std::string* reading_back(const std::vector<std::string>& candidates, const std::vector<script_block>& want,
                                bool at_top, size_t count = npos) {
    for (const auto& candidate : candidates) {
        if (at_top && reads_as_title_page(candidate)) continue;
        if (same_shape(read_body(normalize(candidate), 0), want, count)) return &candidate;
    }
    return nullptr;
}

// How far `candidate` reads back as `want`: the length of what their blocks' types and texts share
// from the start.
size_t agreement(const std::string& candidate, const std::vector<script_block>& want) {
    auto flat = [](const std::vector<script_block>& blocks) {
        std::string out;
        for (const auto& b : blocks) out += b.type + '\x1f' + b.text + '\x1e';
        return out;
    };
    const std::string got = flat(read_body(normalize(candidate), 0)), wanted = flat(want);
    return static_cast<size_t>(std::mismatch(got.begin(), got.end(), wanted.begin(), wanted.end()).first - got.begin());
}

// `forms(choices)` lists the ways to write a paragraph, plain first. The first form that reads back as
// `want`, with every note kept, else with the guess, else deciding the notes one by one (each taking
// the reading with which the paragraph, the notes after it guessed or kept, reads back further); the
// last form with every note kept otherwise.
template <class Forms>
std::string pick(Forms forms, const std::vector<script_block>& want, bool at_top) {
    note_choices choices;
    auto across = forms(choices);
    if (const auto* found = reading_back(across, want, at_top)) return *found;
    if (choices.asked == 0) return std::move(across.back());
    choices = {};
    choices.how = note_choices::mode::guess;
    const auto guessed = forms(choices);
    if (const auto* found = reading_back(guessed, want, at_top)) return *found;
    constexpr size_t most_decided = 64;
    note_choices listed;
    listed.how = note_choices::mode::listed;
    // How far the paragraph reads back with the choices so far, the notes after them guessed or kept.
    size_t met = 0;
    auto reach = [&] {
        size_t best = 0;
        met = 0;
        for (const bool keep : {false, true}) {
            listed.asked = 0;
            listed.keep_beyond = keep;
            for (const auto& candidate : forms(listed)) best = std::max(best, agreement(candidate, want));
            met = std::max(met, listed.asked);
        }
        return best;
    };
    for (size_t n = 0; n < most_decided; ++n) {
        listed.stop.push_back(false);
        const size_t kept = reach();
        if (met <= n) break;
        listed.stop[n] = true;
        if (reach() <= kept) listed.stop[n] = false;
    }
    listed.asked = 0;
    const auto decided = forms(listed);
    if (const auto* found = reading_back(decided, want, at_top)) return *found;
    return std::move(across.back());
}

// The "#…#" pattern a heading's text must not end with (it would be read as its scene number).
void escape_scene_number_look(std::string& line) {
    size_t e = line.size();
    while (e > 0 && line[e - 1] == ' ') --e;
    if (e < 3 || line[e - 1] != '#') return;
    size_t k = e - 1;
    while (k > 0) {
        const char c = line[k - 1];
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' || c == '-')) break;
        --k;
    }
    if (k > 0 && k < e - 1 && line[k - 1] == '#') line.insert(k - 1, "\\");
}

void escape_last(std::string& line, char c) {
    if (!line.empty() && line.back() == c) line.insert(line.size() - 1, "\\");
}

class fountain_writer {
public:
    std::string write(const interchange_script& script) {
        write_title_page(script.title);
        const auto& blocks = script.document.blocks;
        for (size_t i = 0; i < blocks.size();) {
            const auto& block = blocks[i];
            if (block.type == "character" && !block.text.empty()) {
                size_t j = i + 1;
                while (j < blocks.size() && (blocks[j].type == "parenthetical" || blocks[j].type == "dialogue")) ++j;
                write_speech(blocks, i, j);
                i = j;
                continue;
            }
            write_block(block);
            ++i;
        }
        return std::move(m_out);
    }

private:
    void paragraph(const std::string& text) {
        if (!m_out.empty()) m_out += "\n\n";
        m_out += text;
    }
    bool at_top() const { return m_out.empty(); }

    void write_title_page(const title_page& page) {
        std::string out;
        for (const auto& key : title_keys) {
            std::vector<std::string> lines;
            std::string_view value = page.*(key.field);
            while (!value.empty()) {
                const size_t end = std::min(value.find('\n'), value.size());
                const auto line = trim(value.substr(0, end));
                if (!line.empty()) lines.push_back(encode_text(line, {}).front());
                value.remove_prefix(std::min(end + 1, value.size()));
            }
            if (lines.empty()) continue;
            out += key.name;
            out += ':';
            if (lines.size() == 1) {
                out += ' ' + lines[0] + '\n';
            } else {
                out += '\n';
                for (const auto& line : lines) out += "    " + line + '\n';
            }
        }
        if (!out.empty()) {
            out.pop_back();
            paragraph(out);
        }
    }

    static script_block as_block(const char* type, const script_block& from) {
        script_block block;
        block.type = type;
        block.text = from.text;
        block.styles = from.styles;
        return block;
    }

    void write_block(const script_block& block) {
        if (block.type == "horizontalRule" && block.page_break) {
            paragraph("===");
            return;
        }
        if (block.text.empty()) return;
        if (block.type == "sceneHeading") {
            auto want = as_block("sceneHeading", block);
            want.scene_number = block.scene_number;
            paragraph(pick([&](note_choices& choices) {
                std::string line = join(encode_text(block.text, block.styles, &choices));
                escape_scene_number_look(line);
                if (!block.scene_number.empty()) line += " #" + block.scene_number + "#";
                std::string forced = "." + line;
                if (line.starts_with(".")) forced = ".\\" + line;
                return std::vector<std::string>{line, forced};
            }, {want}, at_top()));
        } else if (block.type == "transition") {
            paragraph(pick([&](note_choices& choices) {
                std::string line = join(encode_text(block.text, block.styles, &choices));
                std::string forced = line;
                escape_last(forced, '<');
                return std::vector<std::string>{line, "> " + forced};
            }, {as_block("transition", block)}, at_top()));
        } else if (block.type == "heading") {
            auto want = as_block("heading", block);
            want.level = std::clamp(block.level, 1, 6);
            paragraph(pick([&](note_choices& choices) {
                return std::vector<std::string>{std::string(static_cast<size_t>(want.level), '#') + " " +
                                                join(encode_text(block.text, block.styles, &choices))};
            }, {want}, at_top()));
        } else if (block.type == "paragraph" && block.synopsis) {
            auto want = as_block("paragraph", block);
            want.synopsis = true;
            paragraph(pick([&](note_choices& choices) {
                return std::vector<std::string>{"= " + join(encode_text(block.text, block.styles, &choices))};
            }, {want}, at_top()));
        } else if (block.type == "action" && (block.lyrics || block.centered)) {
            auto want = as_block("action", block);
            want.lyrics = block.lyrics;
            want.centered = !block.lyrics;
            paragraph(pick([&](note_choices& choices) {
                auto lines = encode_text(block.text, block.styles, &choices);
                for (auto& line : lines) line = block.lyrics ? "~" + line : "> " + line + " <";
                return std::vector<std::string>{join(lines)};
            }, {want}, at_top()));
        } else {
            // Action, and every other kind of block, as action (a list item with its marker).
            script_block want;
            want.type = "action";
            const std::string prefix = std::string(static_cast<size_t>(std::max(block.indent, 0)), ' ') + block.marker;
            want.text = prefix + block.text;
            size_t shift = 0;
            for (size_t i = 0; i < prefix.size();) decode(prefix, i), ++shift;
            for (auto s : block.styles) want.styles.push_back({s.begin + shift, s.end + shift, s.marks});
            paragraph(pick([&](note_choices& choices) {
                auto lines = encode_text(want.text, want.styles, &choices);
                for (size_t k = 1; k < lines.size(); ++k)
                    if (whitespace_only(lines[k])) lines[k] = "  ";
                const std::string text = join(lines);
                return std::vector<std::string>{text, "!" + text};
            }, {want}, at_top()));
        }
    }

    void write_speech(const std::vector<script_block>& blocks, size_t cue, size_t end) {
        std::vector<script_block> want;
        auto cue_block = as_block("character", blocks[cue]);
        cue_block.dual = blocks[cue].dual;
        want.push_back(cue_block);
        for (size_t k = cue + 1; k < end; ++k) {
            const auto& block = blocks[k];
            if (block.text.empty()) continue;
            auto w = as_block(block.type.c_str(), block);
            w.lyrics = block.type == "dialogue" && block.lyrics;
            want.push_back(std::move(w));
        }
        paragraph(pick([&](note_choices& choices) {
            std::string name = join(encode_text(blocks[cue].text, blocks[cue].styles, &choices));
            escape_last(name, '^');
            if (blocks[cue].dual) name += " ^";
            std::string speech;
            for (size_t k = cue + 1; k < end; ++k) {
                const auto& block = blocks[k];
                if (block.text.empty()) continue;
                auto lines = encode_text(block.text, block.styles, &choices);
                for (auto& line : lines) {
                    if (block.type == "dialogue" && block.lyrics) {
                        line = "~" + line;
                    } else if (block.type == "dialogue") {
                        if (whitespace_only(line)) line = "  ";
                        else if (line[0] == '(' || line[0] == '~') line = "\\" + line;
                    }
                }
                speech += '\n' + join(lines);
            }
            return std::vector<std::string>{name + speech, "@" + name + speech};
        }, want, at_top()));
    }

    std::string m_out;
};

}  // namespace

result<interchange_script> read_fountain(std::string_view text) {
    if (const size_t line = invalid_utf8_line(text))
        return fail("line " + std::to_string(line) + ": the text is not valid UTF-8");
    const std::string normalized = normalize(text);
    interchange_script script;
    const size_t body = read_title_page(normalized, script.title);
    script.document.blocks = read_body(normalized, body);
    return script;
}

std::string write_fountain(const interchange_script& script) {
    std::string out = fountain_writer().write(script);
    if (!out.empty()) out += '\n';
    return out;
}

}  // namespace rq::core
