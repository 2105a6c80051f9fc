#include "text/line_breaks.hpp"

#include <hb.h>
#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace rq::core::text {
namespace {

// A line may not start with `c`: it is drawn with the character before it.
bool joins_previous(char32_t c) {
    switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), c)) {
        case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
        case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
        case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
            return true;
        default:
            return c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0x1F3FB && c <= 0x1F3FF);
    }
}

// The line-breaking rules of ICU: those of Unicode plus its dictionaries for the scripts written
// without spaces between words (Thai, Lao, Khmer, Myanmar). Made once, cloned for each thread.
icu::BreakIterator* line_iterator() {
    static const std::unique_ptr<icu::BreakIterator> prototype = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) made.reset();
        return made;
    }();
    static thread_local std::unique_ptr<icu::BreakIterator> own(prototype ? prototype->clone() : nullptr);
    return own.get();
}

// Marks in `breaks` (one for each character of `text`) the characters a line may end after.
void find_breaks(std::u32string_view text, std::vector<char>& breaks) {
    breaks.assign(text.size(), 0);
    if (text.empty()) return;
    icu::BreakIterator* iterator = line_iterator();
    if (!iterator) {
        for (size_t i = 0; i < text.size(); ++i) breaks[i] = text[i] == U' ';  // no ICU data: between words
        return;
    }
    const icu::UnicodeString units =
        icu::UnicodeString::fromUTF32(reinterpret_cast<const UChar32*>(text.data()), static_cast<int32_t>(text.size()));
    // Each UTF-16 position that ends a character, as that character's index.
    std::vector<int32_t> character_ending(static_cast<size_t>(units.length()) + 1, -1);
    for (int32_t at = 0, i = 0; at < units.length(); ++i) {
        at = units.moveIndex32(at, 1);
        character_ending[static_cast<size_t>(at)] = i;
    }
    iterator->setText(units);
    for (int32_t at = iterator->next(); at != icu::BreakIterator::DONE; at = iterator->next())
        if (const int32_t i = character_ending[static_cast<size_t>(at)]; i >= 0) breaks[static_cast<size_t>(i)] = 1;
}

}  // namespace

std::vector<text_span> wrap_to_width(std::u32string_view text, double width_pt,
                                     const std::function<double(std::u32string_view)>& width_of, size_t max_lines) {
    const double limit = width_pt + 1e-6;
    std::vector<text_span> lines;
    auto width = [&](size_t from, size_t to) { return width_of(text.substr(from, to - from)); };
    auto trimmed = [&](size_t from, size_t to) {
        while (to > from && text[to - 1] == U' ') --to;
        return to;
    };

    // A call for a few lines reads no more of a long paragraph than they could hold (no glyph is
    // narrower than a point, marks aside), so a page of a long text costs a page.
    const size_t reach = max_lines >= text.size() ? text.size()
                                                  : std::min(text.size(), (max_lines + 1) * (static_cast<size_t>(width_pt) + 16));
    std::vector<char> breaks;
    size_t paragraph = 0;
    while (lines.size() < max_lines) {
        size_t end = text.find(U'\n', paragraph);
        if (end == std::u32string_view::npos) end = text.size();
        const bool cut_short = end > reach && paragraph < reach;
        if (cut_short) end = reach;
        const size_t length = end - paragraph;
        find_breaks(text.substr(paragraph, length), breaks);
        // Whether a line may end after the character at `i`.
        auto may_break_after = [&](size_t i) { return i + 1 == end || breaks[i - paragraph]; };
        size_t start = paragraph;
        if (length == 0) lines.push_back({start, start});
        while (start < end && lines.size() < max_lines) {
            // Words (up to and with the spaces after them) join the line while it stays within the width.
            double used = 0;
            size_t line_end = start;
            size_t at = start;
            while (at < end) {
                size_t next = at;
                while (next < end && !may_break_after(next)) ++next;
                next = std::min(next + 1, end);
                const double kept = used + width(at, trimmed(at, next));
                if (kept > limit && line_end > start) break;
                if (kept > limit) {
                    // A word wider than the line: as many clusters as fit, one at least.
                    std::vector<size_t> cuts;
                    for (size_t k = start + 1; k <= trimmed(at, next); ++k)
                        if (k == trimmed(at, next) || !joins_previous(text[k])) cuts.push_back(k);
                    size_t low = 0, high = cuts.size();  // cuts[0 .. low) fit
                    while (low + 1 < high) {
                        const size_t middle = (low + high) / 2;
                        if (width(start, cuts[middle]) <= limit) {
                            low = middle;
                        } else {
                            high = middle;
                        }
                    }
                    const size_t fitting = cuts.empty() ? next : cuts[low];
                    line_end = fitting;
                    break;
                }
                used += width(at, next);
                line_end = next;
                at = next;
            }
            lines.push_back({start, trimmed(start, line_end) == start && line_end > start ? line_end
                                                                                           : trimmed(start, line_end)});
            start = line_end;
            while (start < end && text[start] == U' ') ++start;
        }
        if (end == text.size() || cut_short) break;
        paragraph = end + 1;
        if (paragraph == text.size() && lines.size() < max_lines) {
            lines.push_back({paragraph, paragraph});
            break;
        }
    }
    return lines;
}

}  // namespace rq::core::text
