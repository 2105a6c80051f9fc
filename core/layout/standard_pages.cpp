#include "layout/standard_pages.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "continued_cues.hpp"
#include "layout/column_wrap.hpp"
#include "layout/standard_format.hpp"
#include "pdf_text.hpp"
#include "text/shaping.hpp"

namespace rq::core {

double standard::paper_width(paper_size paper) { return paper == paper_size::a4 ? 595.276 / 72 : 8.5; }
double standard::paper_height(paper_size paper) { return paper == paper_size::a4 ? 841.89 / 72 : 11; }

namespace {

using namespace standard;

// The columns a line takes as drawn: its characters for the page's own fonts, its shaped width in whole
// columns for other scripts (marks take none, CJK more than one), so a right-aligned line ends at the edge.
size_t printed_columns(std::u32string_view text) {
    if (!text::needs_shaping(text)) return text.size();
    return static_cast<size_t>(std::ceil(text_width(pdf_font::courier_prime, 12, text) / 72 / column_width - 1e-6));
}

struct prepared_block {
    element_format format;
    std::u32string text;    // as printed: notes and boneyard left out
    source_map source;      // from a character of `text` to the same in the whole printed text
    std::u32string marker;  // a list item's "1. " or "- "
    int indent = 0;         // columns before the marker
    int speaker = -1;       // the cue whose speech this block is part of (a cue: itself)
    int scene = 0;          // a heading's number, from 1
    std::string number;     // what prints beside it: the number as the writer gave it, else `scene`
    int previous = -1;      // the last printed block before this one
    bool printed = true;    // false for a synopsis, a page break and text that is all notes
    bool page_break = false;
    bool centered = false;
    bool added_contd = false;  // a cue printed with the automatic " (CONT'D)" after its text
    bool shaped = false;       // of other scripts: its lines are as wide as drawn, not a count of characters
    size_t columns = 0;     // what a line of its text holds, after the indent and marker
    std::vector<text_span> lines;  // the whole text wrapped
    mutable std::optional<std::vector<size_t>> sentences;  // found when a page's foot first needs them
};

bool is_speech_part(line_kind kind) { return kind == line_kind::parenthetical || kind == line_kind::dialogue; }

std::vector<prepared_block> prepare(const script_document& document, const standard_options& options) {
    const std::vector<bool> contd = options.auto_contd ? continued_cues(document) : std::vector<bool>();
    std::vector<prepared_block> blocks;
    blocks.reserve(document.blocks.size());
    int scenes = 0;
    int last_printed = -1;
    for (const auto& block : document.blocks) {
        prepared_block b;
        b.format = format_of(block.type);
        b.text = page_text(block.text);
        if (b.format.capitals) b.text = upper_case(b.text);
        if (const auto left_out = unprinted_spans(b.text); !left_out.empty()) {
            b.text = without_spans(b.text, left_out);
            b.source = source_map(left_out);
            b.printed = b.text.find_first_not_of(U" \n") != std::u32string::npos;
        }
        if (blocks.size() < contd.size() && contd[blocks.size()]) {
            while (!b.text.empty() && (b.text.back() == U' ' || b.text.back() == U'\n')) b.text.pop_back();
            b.text += U" ";
            b.text += contd_mark;
            b.added_contd = true;
        }
        b.page_break = block.page_break;
        b.printed = b.printed && !block.synopsis && !block.page_break;
        b.centered = block.centered && b.format.kind == line_kind::action;
        b.previous = last_printed;
        b.marker = page_text(block.marker);
        b.indent = block.indent;
        // A nested list item keeps at least 20 characters a line.
        const int room = b.format.columns - b.indent - static_cast<int>(b.marker.size());
        b.columns = static_cast<size_t>(std::max(room, 20));
        b.shaped = text::needs_shaping(b.text);
        b.lines = wrap_columns(b.text, b.columns, SIZE_MAX, b.shaped);
        const auto kind = b.format.kind;
        if (kind == line_kind::character) {
            b.speaker = static_cast<int>(blocks.size());
        } else if (is_speech_part(kind) && last_printed >= 0) {
            b.speaker = blocks[size_t(last_printed)].speaker;
        }
        // Headings count by their place, whatever number a heading before them was given.
        if (kind == line_kind::scene_heading) {
            b.scene = ++scenes;
            b.number = block.scene_number.empty() ? std::to_string(b.scene) : block.scene_number;
        }
        if (b.printed) last_printed = static_cast<int>(blocks.size());
        blocks.push_back(std::move(b));
    }
    return blocks;
}

// Where a page starts: a block, the character of its text to go on from, and whether the speech it
// belongs to goes on from the page before (its cue is repeated with CONT'D).
struct cursor {
    size_t block = 0;
    size_t offset = 0;
    bool continued = false;
};

// A block on the page being filled (the last one of them may not fit).
struct entry {
    size_t block;
    size_t from;  // first character on this page
    int top;      // the row its blank lines begin at
    int blank;
    std::vector<text_span> lines;

    int end() const { return top + blank + static_cast<int>(lines.size()); }
};

// How the page ends: `whole` entries on it, then maybe the first lines of the next one.
struct page_end {
    size_t whole;
    std::optional<size_t> split;  // the character the next page goes on from
    std::vector<text_span> split_lines;
    bool more = false;  // the speech goes on overleaf
};

class paginator {
public:
    paginator(const script_document& document, const standard_options& options)
        : m_options(options), m_blocks(prepare(document, options)) {}

    standard_pages run() {
        standard_pages result{m_options.paper, {}};
        cursor at;
        skip_unprinted(at);
        do {
            result.pages.push_back(page(at, static_cast<int>(result.pages.size()) + 1));
            skip_unprinted(at);
        } while (at.block < m_blocks.size());
        return result;
    }

private:
    // A page starts at a printed block: a page break or a block with nothing to print does not open one.
    void skip_unprinted(cursor& at) const {
        while (at.block < m_blocks.size() && at.offset == 0 && !m_blocks[at.block].printed) ++at.block;
    }

    // Lays out one page from `at` and moves `at` to where the next one starts.
    standard_page page(cursor& at, int number) {
        standard_page out{number, {}};
        if (number > 1) {
            std::string label = std::to_string(number) + ".";
            out.lines.push_back({page_number_row, right_edge - label.size() * column_width, label,
                                 line_kind::page_number});
        }
        int row = 0;
        if (at.continued) {
            add_continued_cue(out, m_blocks[at.block].speaker);
            row = 1;
        }
        std::vector<entry> entries;
        bool overflow = false;
        size_t next = m_blocks.size();  // where the next page starts when all of this one fits
        for (size_t b = at.block, from = at.offset; b < m_blocks.size(); ++b, from = 0) {
            const prepared_block& block = m_blocks[b];
            if (!block.printed) {
                if (!block.page_break || entries.empty()) continue;
                next = b + 1;
                break;
            }
            const bool first = row == 0 || (b == at.block && at.offset > 0);
            const int blank =
                first || block.previous < 0 ? 0 : blank_lines_before(kind(size_t(block.previous)), kind(b), m_options);
            // One line more than the rest of the page tells that the block does not fit.
            entries.push_back({b, from, row, blank, lines_from(b, from, lines_per_page - row + 1)});
            if (entries.back().end() > lines_per_page) {
                overflow = true;
                break;
            }
            row = entries.back().end();
        }
        if (!overflow) {
            for (const auto& e : entries) add_lines(out, e, e.lines);
            at = {next, 0, false};
            return out;
        }
        const page_end end = choose_end(entries);
        for (size_t i = 0; i < end.whole; ++i) add_lines(out, entries[i], entries[i].lines);
        int last_row = end.whole > 0 ? entries[end.whole - 1].end() : 0;
        if (end.split) {
            const entry& e = entries[end.whole];
            add_lines(out, e, end.split_lines);
            last_row = e.top + e.blank + static_cast<int>(end.split_lines.size());
            at = {e.block, *end.split, end.more};
        } else {
            at = {entries[end.whole].block, 0, end.more};
        }
        if (end.more && last_row < lines_per_page) {
            const int cue = m_blocks[at.block].speaker;
            out.lines.push_back({last_row, format_of("character").x, "(MORE)", line_kind::more, cue});
        }
        return out;
    }

    // The latest end that keeps every rule; when none does (a block longer than a page, or a page of
    // nothing but headings and cues), the page is filled to its last line.
    page_end choose_end(const std::vector<entry>& entries) const {
        for (size_t i = entries.size(); i-- > 0;) {
            if (auto split = sentence_split(entries[i]))
                return {i, split->first, std::move(split->second), has_cue(entries[i].block)};
            if (i == 0) break;
            const entry& last = entries[i - 1];
            if (keeps_with_next(kind(last.block))) continue;
            // A transition never opens a page: what stands before it goes along.
            if (kind(entries[i].block) == line_kind::transition) continue;
            const bool more = continues_speech(last.block, entries[i].block);
            if (more && last.end() + 1 > lines_per_page) continue;
            return {i, std::nullopt, {}, more};
        }
        return fill_to_the_foot(entries);
    }

    // Dialogue under a cue: split, it goes on overleaf under the cue again.
    bool has_cue(size_t block) const { return kind(block) == line_kind::dialogue && m_blocks[block].speaker >= 0; }

    // Action and dialogue break between sentences, with at least two lines on either side; the part
    // on this page is the longest that fits (dialogue with a row left for "(MORE)").
    std::optional<std::pair<size_t, std::vector<text_span>>> sentence_split(const entry& e) const {
        const line_kind k = kind(e.block);
        if (k != line_kind::action && k != line_kind::dialogue) return std::nullopt;
        const prepared_block& b = m_blocks[e.block];
        const int room = lines_per_page - e.top - e.blank - (k == line_kind::dialogue ? 1 : 0);
        if (room < 2) return std::nullopt;
        if (!b.sentences) b.sentences = sentence_starts(b.text);
        // Each line holds at most `columns` characters: a longer part cannot fit, so the search starts below it.
        // (A shaped line can hold more: its marks take no column.)
        const std::vector<size_t>& starts = *b.sentences;
        auto s = b.shaped ? starts.end()
                          : std::upper_bound(starts.begin(), starts.end(), e.from + static_cast<size_t>(room) * b.columns);
        while (s != starts.begin() && *--s > e.from) {
            auto before = lines_between(e.block, e.from, *s);
            if (before.size() < 2 || before.size() > static_cast<size_t>(room)) continue;
            if (lines_from(e.block, *s, 2).size() < 2) continue;
            return std::pair{*s, std::move(before)};
        }
        return std::nullopt;
    }

    page_end fill_to_the_foot(const std::vector<entry>& entries) const {
        const entry& e = entries.back();
        const bool dialogue = kind(e.block) == line_kind::dialogue;
        const int room = lines_per_page - e.end() + static_cast<int>(e.lines.size()) - (dialogue ? 1 : 0);
        if (room < 1 && entries.size() > 1) return {entries.size() - 1, std::nullopt, {}, false};
        const size_t keep = static_cast<size_t>(std::max(room, 1));
        std::vector<text_span> kept(e.lines.begin(), e.lines.begin() + static_cast<long>(keep));
        return {entries.size() - 1, e.lines[keep].begin, std::move(kept), has_cue(e.block)};
    }

    bool continues_speech(size_t last, size_t next) const {
        return m_blocks[next].speaker >= 0 && m_blocks[next].speaker == m_blocks[last].speaker &&
               is_speech_part(kind(next));
    }

    line_kind kind(size_t block) const { return m_blocks[block].format.kind; }

    std::vector<text_span> lines_from(size_t block, size_t from, size_t max_lines) const {
        const prepared_block& b = m_blocks[block];
        if (from == 0) return b.lines;
        return shifted(wrap_columns(std::u32string_view(b.text).substr(from), b.columns, max_lines, b.shaped), from);
    }

    // The lines of [from, to), the white space before `to` left out.
    std::vector<text_span> lines_between(size_t block, size_t from, size_t to) const {
        const prepared_block& b = m_blocks[block];
        while (to > from && (b.text[to - 1] == U' ' || b.text[to - 1] == U'\n')) --to;
        return shifted(wrap_columns(std::u32string_view(b.text).substr(from, to - from), b.columns, SIZE_MAX, b.shaped),
                       from);
    }

    static std::vector<text_span> shifted(std::vector<text_span> lines, size_t by) {
        for (auto& line : lines) line.begin += by, line.end += by;
        return lines;
    }

    void add_lines(standard_page& out, const entry& e, const std::vector<text_span>& lines) const {
        const prepared_block& b = m_blocks[e.block];
        const element_format& f = b.format;
        int row = e.top + e.blank;
        for (const text_span& span : lines) {
            std::u32string text = b.text.substr(span.begin, span.end - span.begin);
            int columns_before = b.indent + static_cast<int>(b.marker.size());
            if (span.begin == 0) {
                text = b.marker + text;
                columns_before = b.indent;
            }
            // Centred text sits in the middle of the action column, on whole columns as the text export has them.
            if (b.centered) columns_before = std::max(0, static_cast<int>(b.columns) - int(text.size())) / 2;
            const double x = f.right_aligned ? right_edge - printed_columns(text) * column_width
                                             : f.x + columns_before * column_width;
            const bool numbered = m_options.scene_numbers && b.scene > 0 && span.begin == 0;
            const std::string& number = b.number;
            if (numbered) out.lines.push_back({row, 1.0, number, line_kind::scene_number, int(e.block)});
            out.lines.push_back({row, x, encode_utf8(text), f.kind, int(e.block), b.source(span.begin)});
            out.lines.back().added_contd = b.added_contd && span.end == b.text.size();
            if (numbered)
                out.lines.push_back({row, right_edge - number.size() * column_width, number, line_kind::scene_number,
                                     int(e.block)});
            ++row;
        }
    }

    void add_continued_cue(standard_page& out, int cue) const {
        std::u32string text = cue >= 0 ? m_blocks[size_t(cue)].text : std::u32string();
        const std::u32string mark = U"(CONT'D)";
        if (!text.ends_with(mark)) text += U" " + mark;
        page_line line{0, format_of("character").x, encode_utf8(text), line_kind::character, cue};
        line.continued = true;
        out.lines.push_back(std::move(line));
    }

    const standard_options& m_options;
    std::vector<prepared_block> m_blocks;
};

}  // namespace

standard_pages lay_out_standard(const script_document& document, const standard_options& options) {
    return paginator(document, options).run();
}

}  // namespace rq::core
