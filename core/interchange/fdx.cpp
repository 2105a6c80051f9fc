/*
 * Converts between the script document (typed blocks with text, code-point style ranges and flags,
 * plus a title page) and FDX XML, in both directions. Reading checks the bytes for valid UTF-8 and
 * refuses any DTD or entity declaration before pugixml parses them. content_reader then walks
 * Content's Paragraph, DualDialogue and ScriptNote children into blocks, carrying across
 * paragraphs whether it is inside a speech so that Lyrics land as dialogue or action, and
 * read_title_page fills the fields from TitleField tags or, failing those, by layout heuristics.
 * Writing goes the other way: content_writer holds a pending page break until the next paragraph
 * and groups a speech with the dual speeches after it, and write_title_page pads the fields with
 * fixed blank lines. Notes are found by byte offset while styles count code points, so both
 * directions convert through code_points.
 */
#include "interchange/fdx.hpp"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

// How the script document maps onto FDX, both ways:
// - Paragraph Type "Scene Heading" (Number = scene number), "Action" (Alignment="Center" = centred),
//   "Character", "Parenthetical", "Dialogue", "Transition", "Shot"; "General" and any other type are action.
// - "Lyrics" is sung dialogue inside a speech, or sung action when set at the action margin
//   (LeftIndent below 2 in) or outside a speech.
// - Outline sections are Type "Section" with Level 1-6, synopses Type "Synopsis"; a scene heading's
//   SceneProperties/Summary reads as a synopsis after it.
// - StartsNewPage="Yes" puts a forced page break before its paragraph; one on a paragraph with no
//   text at all is only the break.
// - DualDialogue holds a speech and the dual speeches beside it: every cue after its first is "dual";
//   a DualDialogue with a single cue holds one dual speech whose partner is the speech before it.
// - A note "[[...]]" in the text is a ScriptNote at its place, its lines as Paragraphs; text styles
//   never cover a note.
// - The title page's paragraphs carry TitleField="title|credit|author|source|draftDate|contact|
//   copyright|notes" when written here; paragraphs without it are placed by the title page convention.

namespace rq::core {
namespace {

// --- UTF-8 -------------------------------------------------------------------------------------------

// The length of the valid UTF-8 sequence at `i`, or 0 (overlong forms, surrogates, past U+10FFFF).
size_t sequence_length(std::string_view text, size_t i) {
    // Example: a lead byte 0xE2 asks for 3 bytes; if only two remain, `i + length > text.size()`
    // returns 0, so a sequence cut off at the end counts as invalid rather than reading past the
    // view.
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) return 1;
    // Lead bytes 0xC0, 0xC1 and 0xF5 and above get length 0 because they can only start overlong
    // forms or values past U+10FFFF; a stray continuation byte (0x80-0xBF) as lead also lands
    // here.
    const size_t length = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return 0;
    const auto b1 = static_cast<unsigned char>(text[i + 1]);
    if ((b1 & 0xC0) != 0x80) return 0;
    // The second byte's allowed range narrows for four leads: 0xE0 needs 0xA0+ (else overlong),
    // 0xED needs below 0xA0 (else a surrogate), 0xF0 needs 0x90+ (else overlong), 0xF4 needs below
    // 0x90 (else past U+10FFFF).
    if ((b == 0xE0 && b1 < 0xA0) || (b == 0xED && b1 >= 0xA0) || (b == 0xF0 && b1 < 0x90) || (b == 0xF4 && b1 >= 0x90))
        return 0;
    // The third and fourth bytes only need the continuation form; the second byte has already
    // settled the value's range.
    for (size_t k = 2; k < length; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
    return length;
}

// Returns the byte offset of the first byte that starts no valid sequence, or npos when all is
// valid; read_fdx turns that offset into a line number for its message.
size_t first_invalid_utf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const size_t length = sequence_length(text, i);
        if (length == 0) return i;
        i += length;
    }
    return std::string_view::npos;
}

// Character references can still make bad sequences (a lone surrogate): those become U+FFFD.
// Line breaks become "\n", the document's only line break.
std::string clean_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        // "\r\n" counts as one break and a lone "\r" as one, so "a\r\nb\rc" becomes "a\nb\nc".
        if (c == '\r') {
            out += '\n';
            i += i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
        } else if (static_cast<unsigned char>(c) < 0x80) {
            out += c;
            ++i;
        } else if (const size_t length = sequence_length(text, i)) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            // Only the one bad byte is skipped before trying again at the next, so each stray byte
            // becomes its own replacement character and a valid sequence right after it survives
            // intact.
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Counts code points as bytes that are not continuation bytes; block style ranges are in code
// points, so this is how byte spans are turned into style positions here.
size_t code_points(std::string_view text) {
    size_t count = 0;
    for (char c : text) count += !is_continuation(c);
    return count;
}

size_t line_of(std::string_view text, size_t offset) {
    offset = std::min(offset, text.size());
    return 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

// --- small text helpers ---------------------------------------------------------------------------

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Strips only ASCII space, tab, newline and carriage return; the result is a view into the
// caller's storage.
std::string_view trim(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

// Only ASCII letters are folded, so the bytes of multibyte characters pass through unchanged and
// the result stays valid UTF-8 of the same byte length.
std::string lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) { return lower_ascii(a) == lower_ascii(b); }

// Always yields at least one line: empty text gives one empty line and a trailing "\n" gives a
// final empty one, e.g. "a\n" gives "a" and "". The views point into `text`, which must outlive
// them.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n') {
            lines.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return lines;
}

// Notes "[[...]]" as byte ranges, brackets included; an opening without its close is plain text.
std::vector<std::pair<size_t, size_t>> note_spans(std::string_view text) {
    // The search resumes after each close, so spans never overlap and nesting is not recognised:
    // "[[a [[b]] c]]" gives one span from the first "[[" to the first "]]". "[[]]" is a note with
    // empty text.
    std::vector<std::pair<size_t, size_t>> spans;
    size_t from = 0;
    while (true) {
        const size_t open = text.find("[[", from);
        if (open == std::string_view::npos) break;
        const size_t close = text.find("]]", open + 2);
        if (close == std::string_view::npos) break;
        spans.emplace_back(open, close + 2);
        from = close + 2;
    }
    return spans;
}

// --- reading -------------------------------------------------------------------------------------------

unsigned style_marks(std::string_view style) {
    // "Bold+Italic" style names are split on '+', each trimmed and lowercased, unknown names
    // ignored; e.g. " bold + Underline+Strike" gives bold and underline.
    unsigned marks = 0;
    while (!style.empty()) {
        const size_t plus = style.find('+');
        const std::string name = lower_ascii(trim(style.substr(0, plus)));
        if (name == "bold") marks |= text_style::bold;
        if (name == "italic") marks |= text_style::italic;
        if (name == "underline") marks |= text_style::underline;
        if (plus == std::string_view::npos) break;
        style.remove_prefix(plus + 1);
    }
    return marks;
}

// Joins only the node's direct text and CDATA children; text inside nested elements is not
// included.
std::string node_text(pugi::xml_node node) {
    std::string text;
    for (pugi::xml_node child : node.children())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
    return text;
}

bool is_named(pugi::xml_node node, const char* name) {
    return node.type() == pugi::node_element && std::string_view(node.name()) == name;
}

// One piece of a paragraph's text with the style bits it was written with (0 for notes and loose
// text).
struct text_run {
    std::string text;
    unsigned marks = 0;
};

// The text of a paragraph: its Text runs, notes and any loose text, in order.
struct paragraph_text {
    std::vector<text_run> runs;
    bool has_content = false;  // a Text, a note or loose text, even an empty one
};

// A note's Paragraphs are joined with "\n", each contributing its Text runs; only when the note
// has no Paragraph at all are its direct Text children read instead.
std::string note_text(pugi::xml_node note) {
    std::string text;
    bool first = true;
    bool any_paragraph = false;
    for (pugi::xml_node paragraph : note.children("Paragraph")) {
        any_paragraph = true;
        if (!first) text += '\n';
        first = false;
        for (pugi::xml_node run : paragraph.children("Text")) text += node_text(run);
    }
    if (!any_paragraph)
        for (pugi::xml_node run : note.children("Text")) text += node_text(run);
    return text;
}

// Children are taken in document order, so runs follow the XML; a note is wrapped back in
// "[[...]]" so set_text and the writer can find it again with note_spans.
paragraph_text gather_text(pugi::xml_node paragraph) {
    paragraph_text out;
    for (pugi::xml_node child : paragraph.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            // Indentation between elements is not text; words outside a Text run are.
            if (trim(child.value()).empty()) continue;
            // Loose words outside a Text element are kept unstyled.
            out.runs.push_back({clean_text(child.value()), 0});
            out.has_content = true;
        } else if (is_named(child, "Text")) {
            out.runs.push_back({clean_text(node_text(child)), style_marks(child.attribute("Style").value())});
            out.has_content = true;
        } else if (is_named(child, "ScriptNote")) {
            out.runs.push_back({"[[" + clean_text(note_text(child)) + "]]", 0});
            out.has_content = true;
        }
    }
    return out;
}

// The block's text and its style ranges: adjacent runs of the same marks joined, notes left plain.
void set_text(script_block& block, const paragraph_text& paragraph) {
    // When no non-empty run carries marks, the block gets its text and no style ranges at all.
    bool styled = false;
    for (const auto& run : paragraph.runs) {
        block.text += run.text;
        styled = styled || (run.marks != 0 && !run.text.empty());
    }
    if (!styled) return;
    // One mark entry per code point of the joined text, filled run by run in the same order as the
    // text was joined, so marks[k] is the style of code point k.
    std::vector<uint8_t> marks;
    marks.reserve(code_points(block.text));
    for (const auto& run : paragraph.runs) marks.insert(marks.end(), code_points(run.text), static_cast<uint8_t>(run.marks));
    size_t byte = 0, point = 0;
    // Byte spans of notes are converted to code points by counting the text between spans, then
    // zeroed so no style range covers a note, even one formed across two runs.
    for (const auto& [begin, end] : note_spans(block.text)) {
        point += code_points(std::string_view(block.text).substr(byte, begin - byte));
        const size_t length = code_points(std::string_view(block.text).substr(begin, end - begin));
        std::fill(marks.begin() + static_cast<std::ptrdiff_t>(point),
                  marks.begin() + static_cast<std::ptrdiff_t>(point + length), 0);
        point += length;
        byte = end;
    }
    // Equal neighbouring marks collapse into one half-open range in code points: marks {0, B, B,
    // 0, I} give [1,3) with B and [4,5) with I; zero stretches give no range.
    for (size_t i = 0; i < marks.size();) {
        size_t j = i + 1;
        while (j < marks.size() && marks[j] == marks[i]) ++j;
        if (marks[i]) block.styles.push_back({i, j, marks[i]});
        i = j;
    }
}

// An empty or non-numeric attribute gives nullopt; from_chars needs only a numeric prefix, so
// "1.50in" reads as 1.5.
std::optional<double> number_attribute(pugi::xml_node node, const char* name) {
    const std::string_view value = trim(node.attribute(name).value());
    double number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (value.empty() || error != std::errc()) return std::nullopt;
    return number;
}

// Appends to the caller's block vector by reference, so that vector must outlive the reader;
// m_in_speech is carried from each block to the next across the whole Content.
class content_reader {
public:
    explicit content_reader(std::vector<script_block>& blocks) : m_blocks(blocks) {}

    // Only Paragraph, DualDialogue and ScriptNote children count; a top-level DualDialogue starts
    // at depth 1 toward max_depth.
    void read(pugi::xml_node content) {
        for (pugi::xml_node child : content.children()) {
            if (is_named(child, "Paragraph")) paragraph(child, 0);
            else if (is_named(child, "DualDialogue")) dual_dialogue(child, 1);
            else if (is_named(child, "ScriptNote")) note(child);
        }
    }

private:
    // Dual dialogue inside dual dialogue makes no sense; past this depth it is not followed.
    static constexpr int max_depth = 4;

    std::vector<script_block>& m_blocks;
    bool m_in_speech = false;

    // Every added block except a rule resets m_in_speech from its type, so a page break inside a
    // speech keeps the speech open for a following Lyrics paragraph.
    void add(script_block block) {
        if (block.type != "horizontalRule")
            m_in_speech = block.type == "character" || block.type == "parenthetical" || block.type == "dialogue";
        m_blocks.push_back(std::move(block));
    }

    // Bypasses add, so a break leaves m_in_speech as it was.
    void page_break() { m_blocks.push_back({.type = "horizontalRule", .text = {}, .page_break = true}); }

    // A note outside any paragraph becomes an action block holding only the note, which ends any
    // open speech.
    void note(pugi::xml_node node) { add({.type = "action", .text = "[[" + clean_text(note_text(node)) + "]]"}); }

    void paragraph(pugi::xml_node node, int depth) {
        const paragraph_text text = gather_text(node);
        const bool holds_dual = static_cast<bool>(node.child("DualDialogue"));
        // Matched after trimming and case folding. The early return keeps a textless break
        // paragraph, as bare_page_break writes, from adding an empty action block, so written
        // breaks read back as just breaks.
        if (equals_ignoring_case(trim(node.attribute("StartsNewPage").value()), "yes")) {
            page_break();
            if (!text.has_content && !holds_dual) return;
        }
        // A paragraph that only wraps a DualDialogue adds no block of its own; any other paragraph
        // adds one, even with no text.
        if (text.has_content || !holds_dual) {
            script_block block = typed_block(node);
            set_text(block, text);
            const bool heading = block.type == "sceneHeading";
            add(std::move(block));
            // The summary is read after the heading is added so its synopsis follows the heading.
            if (heading) scene_summary(node);
        }
        // Nested groups are read at one level deeper, and dual_dialogue stops past max_depth.
        for (pugi::xml_node child : node.children("DualDialogue")) dual_dialogue(child, depth + 1);
    }

    script_block typed_block(pugi::xml_node node) {
        // A missing Type reads as empty and so stays action, like "General" and unknown types.
        const std::string type = lower_ascii(trim(node.attribute("Type").value()));
        script_block block{.type = "action", .text = {}};
        if (type == "scene heading") {
            block.type = "sceneHeading";
            block.scene_number = std::string(trim(node.attribute("Number").value()));
        } else if (type == "character" || type == "parenthetical" || type == "dialogue" || type == "transition" ||
                   type == "shot") {
            block.type = type;
        } else if (type == "lyrics") {
            block.lyrics = true;
            const auto indent = number_attribute(node, "LeftIndent");
            // Lyrics count as at the action margin only with a readable LeftIndent below 2.0:
            // "1.50", as the writer emits for action lyrics, stays action; "2.50" or a missing
            // indent inside a speech becomes dialogue.
            const bool at_action_margin = indent && *indent < 2.0;
            if (m_in_speech && !at_action_margin) block.type = "dialogue";
        } else if (type == "section") {
            block.type = "heading";
            const auto level = number_attribute(node, "Level");
            // Level is clamped before truncation: "0" gives 1, "9" gives 6, "2.7" gives 2; a
            // missing or non-numeric Level gives 1.
            block.level = level ? static_cast<int>(std::clamp(*level, 1.0, 6.0)) : 1;
        } else if (type == "synopsis") {
            block.type = "paragraph";
            block.synopsis = true;
        }
        // Centring applies only to blocks left as action, which includes lyrics read as action and
        // unknown types.
        if (block.type == "action" && equals_ignoring_case(trim(node.attribute("Alignment").value()), "center"))
            block.centered = true;
        return block;
    }

    // The scene's summary, kept by other tools beside the heading, becomes its synopsis.
    void scene_summary(pugi::xml_node heading) {
        // Each Summary with non-blank text becomes one synopsis, its Paragraphs joined by newlines
        // with styles dropped; a leading empty Paragraph adds no newline because the text is still
        // empty.
        for (pugi::xml_node summary : heading.child("SceneProperties").children("Summary")) {
            std::string text;
            for (pugi::xml_node paragraph : summary.children("Paragraph")) {
                paragraph_text lines = gather_text(paragraph);
                if (!text.empty()) text += '\n';
                for (const auto& run : lines.runs) text += run.text;
            }
            if (!trim(text).empty()) add({.type = "paragraph", .text = std::move(text), .synopsis = true});
        }
    }

    void dual_dialogue(pugi::xml_node node, int depth) {
        // A group past max_depth is dropped with everything in it.
        if (depth > max_depth) return;
        // Blocks from this group, nested groups included, start here, so only their cues are
        // marked.
        const size_t first = m_blocks.size();
        for (pugi::xml_node child : node.children()) {
            if (is_named(child, "Paragraph")) paragraph(child, depth);
            else if (is_named(child, "ScriptNote")) note(child);
        }
        std::vector<script_block*> cues;
        for (size_t i = first; i < m_blocks.size(); ++i)
            if (m_blocks[i].type == "character") cues.push_back(&m_blocks[i]);
        // Cues of nested groups fall in this range too, so the outer group's pass sets their dual
        // flag last.
        for (size_t i = 0; i < cues.size(); ++i) cues[i]->dual = i > 0 || cues.size() == 1;
    }
};

// --- the title page -------------------------------------------------------------------------------

struct title_field {
    // The TitleField attribute value that tags a paragraph with this field.
    const char* name;
    std::string title_page::*member;
};

// The order fixes the index into `marked` in read_title_page and the field each index fills.
constexpr title_field title_fields[] = {
    {"title", &title_page::title},         {"credit", &title_page::credit},
    {"author", &title_page::author},       {"source", &title_page::source},
    {"draftDate", &title_page::draft_date}, {"contact", &title_page::contact},
    {"copyright", &title_page::copyright}, {"notes", &title_page::notes},
};


// Whole-word search in lowercased text: the match must not touch an ASCII letter on either side,
// so "may" is found in "may 3" and "2may" but not in "mayhem".
bool has_word(std::string_view lower, std::string_view word) {
    for (size_t at = lower.find(word); at != std::string_view::npos; at = lower.find(word, at + 1)) {
        const bool starts = at == 0 || !std::isalpha(static_cast<unsigned char>(lower[at - 1]));
        const size_t after = at + word.size();
        const bool ends = after == lower.size() || !std::isalpha(static_cast<unsigned char>(lower[after]));
        if (starts && ends) return true;
    }
    return false;
}

// A source line is recognised by its opening phrase after trimming and lowercasing; the trailing
// space in "from the " keeps words such as "fromage" from matching.
bool is_source_line(std::string_view line) {
    const std::string lower = lower_ascii(trim(line));
    for (const char* start : {"based on", "adapted from", "inspired by", "from the ", "from a "})
        if (lower.starts_with(start)) return true;
    return false;
}

// "Written by", "Screenplay by", "Written and directed by", "by": the length of the credit when the
// text starts with one, else 0.
size_t credit_length(std::string_view text) {
    static const std::string credit_words[] = {"written", "screenplay", "story", "teleplay", "adapted", "created",
                                               "original", "screen", "directed", "and", "&"};
    const std::string lower = lower_ascii(text);
    size_t at = 0;
    // At most five tokens are read; "by" or "by:" must come within them, every earlier token being
    // a credit word (a trailing comma allowed). E.g. "Written and directed by Ann Lee" returns 23,
    // just past "by"; the lowercased copy has the caller's byte length, so the offset fits the
    // original text.
    for (int word = 0; word < 5; ++word) {
        while (at < lower.size() && is_space(lower[at])) ++at;
        if (at == lower.size()) return 0;
        size_t end = at;
        while (end < lower.size() && !is_space(lower[end])) ++end;
        std::string_view token = std::string_view(lower).substr(at, end - at);
        if (token == "by" || token == "by:") return end;
        if (token.ends_with(',')) token.remove_suffix(1);
        if (std::find(std::begin(credit_words), std::end(credit_words), token) == std::end(credit_words)) return 0;
        at = end;
    }
    return 0;
}

bool is_date_like(std::string_view text) {
    // Text of more than two lines, or holding '@', is never a date, so a contact block with an
    // email is not taken for one.
    if (split_lines(text).size() > 2 || text.find('@') != std::string_view::npos) return false;
    const std::string lower = lower_ascii(text);
    for (const char* word : {"draft", "revised", "revision", "january", "february", "march", "april", "may", "june",
                             "july", "august", "september", "october", "november", "december", "jan", "feb", "mar",
                             "apr", "jun", "jul", "aug", "sep", "sept", "oct", "nov", "dec"})
        if (has_word(lower, word)) return true;
    // 12/3/2024, 2024-03-12, 12.3.24
    for (size_t i = 0; i < lower.size(); ++i) {
        // From each start, up to three groups of 1-4 digits joined by '/', '-' or '.' are read;
        // three groups make a date, e.g. "12/3/2024" or "2024-03-12", while "12/3" stops at two.
        size_t j = i, groups = 0;
        while (groups < 3) {
            size_t digits = 0;
            while (j < lower.size() && std::isdigit(static_cast<unsigned char>(lower[j]))) ++j, ++digits;
            if (digits == 0 || digits > 4) break;
            ++groups;
            if (groups == 3 || j >= lower.size() || (lower[j] != '/' && lower[j] != '-' && lower[j] != '.')) break;
            ++j;
        }
        if (groups == 3) return true;
    }
    return false;
}

bool is_copyright_like(std::string_view text) {
    const std::string lower = lower_ascii(text);
    return text.find("\xC2\xA9") != std::string_view::npos || lower.find("(c)") != std::string::npos ||
           lower.find("copyright") != std::string::npos || has_word(lower, "registered") || has_word(lower, "wga");
}

void append_note(title_page& page, std::string_view text) {
    // Successive notes are separated by a blank line.
    if (!page.notes.empty()) page.notes += "\n\n";
    page.notes += text;
}

void place(title_page& page, std::string title_page::*field, std::string_view text) {
    // The first value for a field wins; later ones go to the notes rather than overwrite it.
    if ((page.*field).empty()) page.*field = std::string(text);
    else append_note(page, text);
}

// Paragraphs written elsewhere: the title centred first, then "Written by" (or the like) and the author,
// a source line; the foot's blocks by what they look like (a date, a copyright), the first other one
// the contact; anything left over goes to the notes.
void place_by_convention(title_page& page, const std::vector<std::pair<std::string, std::string>>& lines) {
    // If any non-blank line is centred, alignment alone decides what belongs to the centred top;
    // otherwise the top block rule below does.
    bool any_centred = false;
    for (const auto& [text, alignment] : lines) any_centred = any_centred || (alignment == "center" && !trim(text).empty());
    struct group {
        std::string text;
        std::string alignment;
        bool centred;
    };
    std::vector<group> groups;
    int blank_run = 0;
    bool top = true;  // without alignments, the top block ends at the first wide gap
    bool open = false;
    // Neighbouring non-blank lines with the same side and alignment join into one group with "\n";
    // any blank line closes a group. E.g. unaligned "T", three blanks, "Ann" give T in the top and
    // Ann at the foot.
    for (const auto& [text, alignment] : lines) {
        if (trim(text).empty()) {
            open = false;
            if (++blank_run >= 3 && !groups.empty()) top = false;
            continue;
        }
        blank_run = 0;
        const bool centred = any_centred ? alignment == "center" : top;
        if (open && groups.back().centred == centred && groups.back().alignment == alignment)
            groups.back().text += "\n" + text;
        else groups.push_back({text, alignment, centred});
        open = true;
    }
    std::vector<std::string> centred, foot;
    for (auto& g : groups) (g.centred ? centred : foot).push_back(std::string(trim(g.text)));

    size_t k = 0;
    // The first centred group is the title unless it reads as a credit or source line.
    if (k < centred.size() && !credit_length(centred[k]) && !is_source_line(centred[k]))
        place(page, &title_page::title, centred[k++]);
    if (k < centred.size()) {
        // "Written by Ann Lee" splits into credit "Written by" and author "Ann Lee"; "Written by"
        // alone takes the next centred group as author unless that is a source or another credit.
        if (const size_t length = credit_length(centred[k])) {
            place(page, &title_page::credit, trim(std::string_view(centred[k]).substr(0, length)));
            const std::string_view rest = trim(std::string_view(centred[k]).substr(length));
            ++k;
            if (!rest.empty()) place(page, &title_page::author, rest);
            else if (k < centred.size() && !is_source_line(centred[k]) && !credit_length(centred[k]))
                place(page, &title_page::author, centred[k++]);
        }
    }
    if (k < centred.size() && is_source_line(centred[k])) place(page, &title_page::source, centred[k++]);
    for (; k < centred.size(); ++k) {
        // The first date-like leftover centred group becomes the draft date; the rest go to the
        // notes.
        if (page.draft_date.empty() && is_date_like(centred[k])) page.draft_date = centred[k];
        else append_note(page, centred[k]);
    }
    for (const auto& text : foot) {
        if (page.draft_date.empty() && is_date_like(text)) page.draft_date = text;
        else if (page.copyright.empty() && is_copyright_like(text)) page.copyright = text;
        else if (page.contact.empty()) page.contact = text;
        else append_note(page, text);
    }
}

title_page read_title_page(pugi::xml_node node) {
    title_page page;
    // Indexed in parallel with title_fields, one list of lines per field.
    std::vector<std::string> marked[std::size(title_fields)];           // lines of each field, in order
    std::vector<std::pair<std::string, std::string>> unmarked;          // lines without a field, and their alignment
    for (pugi::xml_node paragraph : node.child("Content").children("Paragraph")) {
        std::string text;
        for (const auto& run : gather_text(paragraph).runs) text += run.text;
        // TitleField is compared case-sensitively with the field names; an unknown or absent tag
        // leaves the paragraph unmarked.
        const std::string_view field = paragraph.attribute("TitleField").value();
        const auto known = std::find_if(std::begin(title_fields), std::end(title_fields),
                                        [&](const title_field& f) { return field == f.name; });
        if (known != std::end(title_fields)) {
            marked[known - std::begin(title_fields)].push_back(std::move(text));
            continue;
        }
        const std::string alignment = lower_ascii(trim(paragraph.attribute("Alignment").value()));
        // Unmarked paragraphs are split into lines, each keeping its paragraph's alignment in
        // lowercase for place_by_convention.
        for (std::string_view line : split_lines(text)) unmarked.emplace_back(std::string(line), alignment);
    }
    for (size_t f = 0; f < std::size(title_fields); ++f) {
        std::string& value = page.*(title_fields[f].member);
        // Tagged lines join with "\n" in document order and are set first, so the convention only
        // fills fields still empty.
        for (size_t k = 0; k < marked[f].size(); ++k) value += (k ? "\n" : "") + marked[f][k];
    }
    place_by_convention(page, unmarked);
    return page;
}

}  // namespace

result<interchange_script> read_fdx(std::string_view xml) {
    // A leading UTF-8 byte-order mark is dropped before the checks and the parser see the text.
    if (xml.starts_with("\xEF\xBB\xBF")) xml.remove_prefix(3);
    if (const size_t bad = first_invalid_utf8(xml); bad != std::string_view::npos)
        return fail("line " + std::to_string(line_of(xml, bad)) + ": the text is not valid UTF-8");
    // Entities are where XML bombs and file disclosure live: a document that declares any is refused
    // before parsing, so nothing of a DTD is ever processed.
    for (const char* declaration : {"<!DOCTYPE", "<!ENTITY"}) {
        // A plain case-sensitive substring search, so a declaration string anywhere, even inside a
        // comment or CDATA, refuses the document.
        if (const size_t at = xml.find(declaration); at != std::string_view::npos)
            return fail("line " + std::to_string(line_of(xml, at)) + ": a document type or entity declaration (" +
                        declaration + ") is not accepted");
    }
    pugi::xml_document document;
    // parse_ws_pcdata_single keeps a whitespace-only text node when it is an element's only child,
    // so a Text run holding just a space keeps it; indentation between elements is dropped or
    // skipped by gather_text.
    const pugi::xml_parse_result parsed =
        document.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata_single,
                             pugi::encoding_utf8);
    if (!parsed) {
        std::string cause = parsed.description();
        // The parser's description is lowercased at its start to read after "line N: ".
        if (!cause.empty()) cause[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(cause[0])));
        return fail("line " + std::to_string(line_of(xml, static_cast<size_t>(std::max<ptrdiff_t>(parsed.offset, 0)))) +
                    ": " + cause);
    }
    const pugi::xml_node root = document.document_element();
    if (std::string_view(root.name()) != "FinalDraft") {
        const ptrdiff_t at = root.offset_debug();
        return fail("line " + std::to_string(line_of(xml, at < 0 ? 0 : static_cast<size_t>(at))) +
                    ": the root element is <" + root.name() + ">, not <FinalDraft>: this is not an FDX script");
    }
    interchange_script script;
    // A missing Content or TitlePage yields an empty node, which reads as no blocks or an empty
    // title page.
    content_reader(script.document.blocks).read(root.child("Content"));
    script.title = read_title_page(root.child("TitlePage"));
    return script;
}

// --- writing -------------------------------------------------------------------------------------------

namespace {

// Collects pugixml's output into a string instead of a stream or file.
class string_writer : public pugi::xml_writer {
public:
    std::string text;
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};

// Names go in the fixed order Bold, Italic, Underline joined by '+', e.g. bold with underline
// gives "Bold+Underline"; style_marks reads it back.
std::string style_name(unsigned marks) {
    std::string name;
    for (auto [mark, word] : {std::pair{text_style::bold, "Bold"}, std::pair{text_style::italic, "Italic"},
                              std::pair{text_style::underline, "Underline"}}) {
        if (!(marks & mark)) continue;
        if (!name.empty()) name += '+';
        name += word;
    }
    return name;
}

void add_text_run(pugi::xml_node paragraph, std::string_view text, unsigned marks) {
    pugi::xml_node run = paragraph.append_child("Text");
    if (marks) run.append_attribute("Style").set_value(style_name(marks).c_str());
    // With empty text the Text element stays childless but present, so the paragraph still has its
    // run.
    if (!text.empty()) run.append_child(pugi::node_pcdata).set_value(std::string(text).c_str());
}

void add_note(pugi::xml_node paragraph, std::string_view text, int id) {
    pugi::xml_node note = paragraph.append_child("ScriptNote");
    note.append_attribute("ID").set_value(id);
    // Each note line becomes a Paragraph with one unstyled run; note_text joins them back with
    // "\n".
    for (std::string_view line : split_lines(text)) add_text_run(note.append_child("Paragraph"), line, 0);
}

class content_writer {
public:
    explicit content_writer(pugi::xml_node content) : m_content(content) {}

    void write(const std::vector<script_block>& blocks) {
        const size_t n = blocks.size();
        for (size_t i = 0; i < n;) {
            const script_block& block = blocks[i];
            // A break becomes no paragraph itself but marks the next one; a second break before
            // any paragraph first flushes the earlier one as its own bare paragraph.
            if (block.type == "horizontalRule" && block.page_break) {
                if (m_page_break) bare_page_break();
                m_page_break = true;
                ++i;
                continue;
            }
            if (block.type == "character") {
                // The speech runs from its cue through the parentheticals and dialogue right after
                // it.
                const size_t end = speech_end(blocks, i);
                // Example: a non-dual cue with its dialogue, then a dual cue, forms one
                // DualDialogue holding both speeches.
                const bool partner = !block.dual && end < n && is_dual_cue(blocks[end]);
                if (partner || block.dual) {
                    // A speech and the dual speeches right after it share one DualDialogue; a dual
                    // speech with no speech of its own before it stands alone in one.
                    pugi::xml_node group = paragraph_node().append_child("DualDialogue");
                    for (size_t k = i; k < end; ++k) write_block(group.append_child("Paragraph"), blocks[k]);
                    i = end;
                    // Following dual speeches are gathered only behind a non-dual speech; a lone
                    // dual speech's group holds just its own speech, which the reader marks dual
                    // because it has one cue.
                    while (partner && i < n && is_dual_cue(blocks[i])) {
                        const size_t next = speech_end(blocks, i);
                        for (size_t k = i; k < next; ++k) write_block(group.append_child("Paragraph"), blocks[k]);
                        i = next;
                    }
                    continue;
                }
            }
            write_block(paragraph_node(), block);
            ++i;
        }
        // A break left at the end gets its own textless paragraph.
        if (m_page_break) bare_page_break();
    }

private:
    pugi::xml_node m_content;
    bool m_page_break = false;  // a forced break waits for the paragraph it comes before
    // ScriptNote IDs count up from 1 across the whole document.
    int m_notes = 0;

    static bool is_dual_cue(const script_block& block) { return block.type == "character" && block.dual; }

    static size_t speech_end(const std::vector<script_block>& blocks, size_t cue) {
        size_t end = cue + 1;
        while (end < blocks.size() && (blocks[end].type == "parenthetical" || blocks[end].type == "dialogue")) ++end;
        return end;
    }

    // All paragraphs except bare breaks come from here, so a pending break attaches to the first
    // one after it, and for a dual group to the Paragraph that wraps the DualDialogue.
    pugi::xml_node paragraph_node() {
        pugi::xml_node paragraph = m_content.append_child("Paragraph");
        if (m_page_break) paragraph.append_attribute("StartsNewPage").set_value("Yes");
        m_page_break = false;
        return paragraph;
    }

    // A break with no paragraph after it (at the end, or before another break) has one of its own, textless.
    void bare_page_break() {
        pugi::xml_node paragraph = m_content.append_child("Paragraph");
        paragraph.append_attribute("Type").set_value("Action");
        paragraph.append_attribute("StartsNewPage").set_value("Yes");
        m_page_break = false;
    }

    void write_block(pugi::xml_node paragraph, const script_block& block) {
        const std::string& type = block.type;
        // Types not matched below, and paragraphs that are not synopses, stay "General", which the
        // reader takes as action.
        std::string fdx_type = "General";
        if (type == "sceneHeading") fdx_type = "Scene Heading";
        else if (type == "action") fdx_type = block.lyrics ? "Lyrics" : "Action";
        else if (type == "character") fdx_type = "Character";
        else if (type == "parenthetical") fdx_type = "Parenthetical";
        else if (type == "dialogue") fdx_type = block.lyrics ? "Lyrics" : "Dialogue";
        else if (type == "transition") fdx_type = "Transition";
        else if (type == "shot") fdx_type = "Shot";
        else if (type == "heading") fdx_type = "Section";
        else if (type == "paragraph" && block.synopsis) fdx_type = "Synopsis";
        // Attributes go before StartsNewPage only for readability; their order carries nothing.
        paragraph.prepend_attribute("Type").set_value(fdx_type.c_str());
        // An empty scene number writes no Number attribute, and the reader then reads it back as
        // empty.
        if (type == "sceneHeading" && !block.scene_number.empty())
            paragraph.append_attribute("Number").set_value(block.scene_number.c_str());
        if (type == "heading") paragraph.append_attribute("Level").set_value(std::clamp(block.level, 1, 6));
        // 1.50 is below the reader's 2-inch threshold, so action lyrics read back as action.
        if (type == "action" && block.lyrics) paragraph.append_attribute("LeftIndent").set_value("1.50");
        if (type == "action" && block.centered) paragraph.append_attribute("Alignment").set_value("Center");
        write_text(paragraph, block);
    }

    void write_text(pugi::xml_node paragraph, const script_block& block) {
        // A list item keeps its marker (and its nesting as spaces) in the text.
        const std::string prefix = std::string(static_cast<size_t>(std::max(block.indent, 0)), ' ') + block.marker;
        const std::string text = prefix + block.text;
        const size_t shift = code_points(prefix);
        std::vector<uint8_t> marks;
        if (!block.styles.empty()) {
            marks.assign(code_points(text), 0);
            for (const auto& style : block.styles) {
                // Ranges are clamped to the text and an end before its begin becomes empty; only
                // the low three mark bits are kept, as marks are stored in bytes.
                const size_t begin = std::min(style.begin + shift, marks.size());
                const size_t end = std::min(std::max(style.end + shift, begin), marks.size());
                for (size_t k = begin; k < end; ++k) marks[k] |= static_cast<uint8_t>(style.marks & 7u);
            }
        }
        // Notes are found in the combined text and written as ScriptNote elements holding the text
        // between the brackets; any style inside a note is dropped.
        const auto notes = note_spans(text);
        size_t note = 0;
        size_t point = 0;  // code point at `i`
        size_t run_start = 0;
        unsigned run_marks = marks.empty() ? 0 : marks.front();
        bool wrote = false;
        auto flush = [&](size_t i) {
            // Writes the pending run from run_start up to byte i, if it has any bytes, with the
            // marks it began with.
            if (i > run_start) {
                add_text_run(paragraph, std::string_view(text).substr(run_start, i - run_start), run_marks);
                wrote = true;
            }
        };
        for (size_t i = 0; i < text.size();) {
            if (note < notes.size() && i == notes[note].first) {
                flush(i);
                const auto [begin, end] = notes[note++];
                add_note(paragraph, std::string_view(text).substr(begin + 2, end - begin - 4), ++m_notes);
                wrote = true;
                // point advances past the note's code points so marks stays aligned with the text
                // after it.
                point += code_points(std::string_view(text).substr(begin, end - begin));
                i = run_start = end;
                if (!marks.empty() && point < marks.size()) run_marks = marks[point];
                continue;
            }
            // Runs only change at a lead byte, so a multibyte character is never split across two
            // Text runs. E.g. "Hi [[n]] yo" with bold on "Hi" gives "Hi" bold, " " plain, the
            // note, then " yo" plain.
            if (!is_continuation(text[i])) {
                const unsigned here = marks.empty() ? 0 : marks[point];
                if (here != run_marks) {
                    flush(i);
                    run_start = i;
                    run_marks = here;
                }
                ++point;
            }
            ++i;
        }
        flush(text.size());
        // A block with no text, or only an empty prefix, still gets one empty Text run.
        if (!wrote) add_text_run(paragraph, {}, 0);  // an empty block still has its run
    }
};

// Each line of the value becomes its own tagged paragraph; `lines` counts paragraphs for the page
// layout.
void add_title_lines(pugi::xml_node content, std::string_view value, const char* field, const char* alignment,
                     int& lines) {
    if (value.empty()) return;
    for (std::string_view line : split_lines(value)) {
        pugi::xml_node paragraph = content.append_child("Paragraph");
        paragraph.append_attribute("Alignment").set_value(alignment);
        paragraph.append_attribute("TitleField").set_value(field);
        add_text_run(paragraph, line, 0);
        ++lines;
    }
}

void add_blank_lines(pugi::xml_node content, int count, const char* alignment, int& lines) {
    for (int k = 0; k < count; ++k) {
        pugi::xml_node paragraph = content.append_child("Paragraph");
        paragraph.append_attribute("Alignment").set_value(alignment);
        add_text_run(paragraph, {}, 0);
        ++lines;
    }
}

// An empty value takes no lines; otherwise each "\n" adds one, e.g. "a\nb" takes 2.
int line_count(std::string_view value) { return value.empty() ? 0 : static_cast<int>(split_lines(value).size()); }

// The convention's page: the title a third of the way down, the credit, author and source below it,
// centred; the notes, contact, draft date and copyright at the foot.
void write_title_page(pugi::xml_node root, const title_page& page) {
    // An all-default title page writes no TitlePage element, and reading that back gives an empty
    // page again.
    if (page == title_page{}) return;
    pugi::xml_node content = root.append_child("TitlePage").append_child("Content");
    int lines = 0;
    // 15 blank centred lines put the title about a third of the way down.
    add_blank_lines(content, 15, "Center", lines);
    add_title_lines(content, page.title, "title", "Center", lines);
    for (auto [value, field] : {std::pair{&page.credit, "credit"}, std::pair{&page.author, "author"},
                                std::pair{&page.source, "source"}}) {
        if (value->empty()) continue;
        add_blank_lines(content, 1, "Center", lines);
        add_title_lines(content, *value, field, "Center", lines);
    }
    // The foot's lines plus 3, room for the blank lines that separate up to four foot fields.
    const int foot = line_count(page.notes) + line_count(page.contact) + line_count(page.draft_date) +
                     line_count(page.copyright) + 3;
    // Pads the page to about 54 lines, at least 2 blanks. E.g. title, credit and author of one
    // line each make 20 lines; contact of 2 lines and a date make a foot of 6; so 28 blanks
    // follow.
    add_blank_lines(content, std::max(2, 54 - lines - foot), "Left", lines);
    bool first = true;
    for (auto [value, field, alignment] :
         {std::tuple{&page.notes, "notes", "Left"}, std::tuple{&page.contact, "contact", "Left"},
          std::tuple{&page.draft_date, "draftDate", "Right"}, std::tuple{&page.copyright, "copyright", "Left"}}) {
        if (value->empty()) continue;
        // Blank separators go only between foot fields that are present, never before the first.
        if (!first) add_blank_lines(content, 1, "Left", lines);
        first = false;
        add_title_lines(content, *value, field, alignment, lines);
    }
}

}  // namespace

std::string write_fdx(const interchange_script& script) {
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("FinalDraft");
    root.append_attribute("DocumentType").set_value("Script");
    root.append_attribute("Template").set_value("No");
    root.append_attribute("Version").set_value("5");
    content_writer(root.append_child("Content")).write(script.document.blocks);
    write_title_page(root, script.title);
    string_writer out;
    // The declaration is written by hand and pugixml told to add none of its own; elements are
    // indented two spaces.
    out.text = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n";
    document.save(out, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    return std::move(out.text);
}

}  // namespace rq::core
