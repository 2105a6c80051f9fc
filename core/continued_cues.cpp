/*
 * Decides which character cues get an automatic (CONT'D) by walking the blocks once and
 * remembering who spoke last, and can apply the result to a copy of the document. The helpers
 * reduce a cue to its printed speaker name, leaving out notes, boneyard and parenthesised
 * extensions. This lets "ANNA (V.O.)" and "Anna" count as the same speaker.
 */
#include "continued_cues.hpp"

#include "layout/column_wrap.hpp"
#include "pdf_text.hpp"

namespace rq::core {
namespace {

// Only space, newline and tab count as space; other whitespace stays part of the name.
bool is_space(char32_t c) { return c == U' ' || c == U'\n' || c == U'\t'; }

std::u32string trimmed(std::u32string_view text) {
    size_t begin = 0, end = text.size();
    while (begin < end && is_space(text[begin])) ++begin;
    while (end > begin && is_space(text[end - 1])) --end;
    return std::u32string(text.substr(begin, end - begin));
}

// The printed text: notes and boneyard left out.
std::u32string printed(std::string_view text) {
    std::u32string out = page_text(text);
    if (const auto left_out = unprinted_spans(out); !left_out.empty()) out = without_spans(out, left_out);
    return out;
}

// Synopses, page breaks and cues that print nothing are not printed. Such a cue is skipped: it
// neither breaks the run nor continues it.
bool is_printed(const script_block& block) {
    return !block.synopsis && !block.page_break && printed(block.text).find_first_not_of(U" \n") != std::u32string::npos;
}

}  // namespace

std::u32string cue_speaker(std::string_view cue_text) {
    const std::u32string text = upper_case(printed(cue_text));
    std::u32string name;
    int depth = 0;
    // Parentheses are counted for depth, so nested ones are dropped whole and a ")" with no "("
    // before it is kept. For example, "ANNA (V.O.) (CONT'D)" leaves "ANNA  " before trimming.
    for (char32_t c : text) {
        if (c == U'(') ++depth;
        else if (c == U')' && depth > 0) --depth;
        else if (depth == 0) name += c;
    }
    // Runs of spaces left where an extension stood count as one.
    std::u32string squeezed;
    // "MARY   JANE" becomes "MARY JANE", so a speaker matches however many spaces were typed.
    for (char32_t c : trimmed(name)) {
        if (is_space(c) && !squeezed.empty() && squeezed.back() == U' ') continue;
        squeezed += is_space(c) ? U' ' : c;
    }
    return squeezed;
}

bool has_written_contd(std::u32string_view cue_text) {
    std::u32string text = upper_case(cue_text);
    for (char32_t& c : text)
        if (c == U'\u2019') c = U'\'';
    return text.find(contd_mark) != std::u32string::npos;
}

std::vector<bool> continued_cues(const script_document& document) {
    std::vector<bool> out(document.blocks.size(), false);
    std::u32string last;  // who spoke the last speech of this scene, while only action followed it
    for (size_t i = 0; i < document.blocks.size(); ++i) {
        const script_block& block = document.blocks[i];
        const std::string& type = block.type;
        if (type == "character") {
            if (!is_printed(block)) continue;
            const std::u32string speaker = cue_speaker(block.text);
            // A dual cue clears the speaker, so the cue after a dual dialogue never continues
            // either.
            if (block.dual) {
                last.clear();
                continue;
            }
            // ANNA, then action, then ANNA gives true for the second cue. It stays false if that
            // cue already reads "Anna (cont'd)".
            out[i] = !speaker.empty() && speaker == last && !has_written_contd(page_text(block.text));
            last = speaker;
        } else if (type == "sceneHeading" || type == "transition" || type == "shot") {
            last.clear();
        }
    }
    return out;
}

script_document with_continued_cues(const script_document& document) {
    const std::vector<bool> marked = continued_cues(document);
    script_document out = document;
    for (size_t i = 0; i < marked.size(); ++i) {
        if (!marked[i]) continue;
        std::string& text = out.blocks[i].text;
        while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) text.pop_back();
        text += " (CONT'D)";
    }
    return out;
}

}  // namespace rq::core
