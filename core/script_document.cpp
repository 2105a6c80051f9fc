#include "script_document.hpp"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace rq::core {
namespace {

using simdjson::dom::element;

std::string_view string_field(const element& node, const char* key) {
    std::string_view value;
    if (node[key].get_string().get(value) != simdjson::SUCCESS) return {};
    return value;
}

// Nesting deeper than this is read as one block (the stack stays small whatever the input); list
// indents stop growing at max_indent columns so that a line keeps room for its text.
constexpr int max_depth = 48;
constexpr int max_indent = 24;

bool is_list(std::string_view type) {
    return type == "orderedList" || type == "bulletList";
}

// The blocks of the editor's schema: they never count as inline content, even without a "content" array.
bool is_known_block(std::string_view type) {
    for (std::string_view known :
         {"paragraph", "heading", "codeBlock", "blockquote", "bulletList", "orderedList", "listItem", "horizontalRule",
          "sceneHeading", "action", "character", "dialogue", "parenthetical", "transition", "shot"})
        if (type == known) return true;
    return false;
}

// Text runs, breaks and mentions are inline; so is any other node without content of its own (an
// unknown leaf such as a picture). A node that holds content is a block.
bool is_inline(const element& node) {
    std::string_view type = string_field(node, "type");
    if (type == "text" || type == "hardBreak" || type == "mention") return true;
    if (is_known_block(type)) return false;
    simdjson::dom::array content;
    return node["content"].get_array().get(content) != simdjson::SUCCESS;
}

// What one inline node adds to its block's text.
std::string_view inline_text(const element& node) {
    std::string_view type = string_field(node, "type");
    if (type == "hardBreak") return "\n";
    if (type == "mention") {
        element attrs;
        if (node["attrs"].get(attrs) != simdjson::SUCCESS || !attrs.is_object()) return {};
        std::string_view label;
        if (attrs["label"].get_string().get(label) == simdjson::SUCCESS) return label;
        return string_field(attrs, "id");
    }
    // Text runs, and any unknown inline node that carries text of its own.
    return string_field(node, "text");
}

size_t code_points(std::string_view utf8) {
    return static_cast<size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// The bold, italic and underline marks of a text run.
unsigned text_marks(const element& node) {
    simdjson::dom::array marks;
    if (node["marks"].get_array().get(marks) != simdjson::SUCCESS) return 0;
    unsigned found = 0;
    for (element mark : marks) {
        std::string_view type = mark.is_object() ? string_field(mark, "type") : std::string_view{};
        if (type == "bold") found |= text_style::bold;
        if (type == "italic") found |= text_style::italic;
        if (type == "underline") found |= text_style::underline;
    }
    return found;
}

// The text of a block's inline nodes as it is gathered, with the styles of its runs.
struct styled_run {
    std::string text;
    std::vector<text_style> styles;
    std::vector<mention_ref> mentions;
    size_t length = 0;  // code points of `text`

    void add(const element& inline_node) {
        const std::string_view piece = inline_text(inline_node);
        const size_t begin = length;
        text += piece;
        length += code_points(piece);
        const std::string_view type = string_field(inline_node, "type");
        if (type == "mention") {
            element attrs;
            std::string_view id;
            if (inline_node["attrs"].get(attrs) == simdjson::SUCCESS && attrs.is_object() &&
                attrs["id"].get_string().get(id) == simdjson::SUCCESS && !id.empty())
                mentions.push_back({std::string(id), begin});
        }
        const unsigned marks = type == "text" ? text_marks(inline_node) : 0;
        if (marks == 0 || begin == length) return;
        if (!styles.empty() && styles.back().end == begin && styles.back().marks == marks)
            styles.back().end = length;
        else
            styles.push_back({begin, length, marks});
    }
    bool empty() const { return text.empty(); }
};

// Every text below `node`, each block on a line of its own; read with a stack of its own, not by recursion.
std::string all_text(const element& node) {
    std::string text;
    std::vector<element> pending{node};
    std::vector<element> children;
    while (!pending.empty()) {
        element at = pending.back();
        pending.pop_back();
        if (!at.is_object()) continue;
        if (is_inline(at)) {
            text += inline_text(at);
        } else if (!text.empty() && text.back() != '\n') {
            text += '\n';
        }
        simdjson::dom::array content;
        if (at["content"].get_array().get(content) != simdjson::SUCCESS) continue;
        children.assign(content.begin(), content.end());
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return text;
}

// Where the next block goes: its indent, and the marker of the list item it opens, if any.
struct place {
    int indent = 0;
    std::string marker;  // waits for the first block read at this place
};

// A block at `at`: the first one there takes the waiting marker, and the blocks after it line up with its text.
void add_block(std::vector<script_block>& out, std::string_view type, std::string text, place& at,
               std::vector<text_style> styles = {}, std::vector<mention_ref> mentions = {}) {
    const int hang = static_cast<int>(at.marker.size());
    out.push_back({std::string(type), std::move(text), std::exchange(at.marker, {}), at.indent, std::move(styles)});
    out.back().mentions = std::move(mentions);
    at.indent = std::min(at.indent + hang, max_indent);
}

// A list item's place: inside `parent`, which gives up its own waiting marker to the item (a list that
// opens a list item shares that item's marker; the items after it line up with the item's text).
place item_place(place& parent, std::string marker) {
    std::string outer = std::exchange(parent.marker, {});
    place inside{parent.indent, outer + marker};
    parent.indent = std::min(parent.indent + static_cast<int>(outer.size()), max_indent);
    return inside;
}

constexpr long long start_limit = 1'000'000'000;

// The list item numbers start at the list's "start" (a whole number; 1 when absent or unusable).
long long list_start(const element& list) {
    element attrs;
    if (list["attrs"].get(attrs) != simdjson::SUCCESS || !attrs.is_object()) return 1;
    int64_t whole = 0;
    double number = 0;
    if (attrs["start"].get_int64().get(whole) == simdjson::SUCCESS)
        return std::clamp<int64_t>(whole, -start_limit, start_limit);
    if (attrs["start"].get_double().get(number) == simdjson::SUCCESS && std::isfinite(number))
        return static_cast<long long>(std::clamp<double>(std::trunc(number), -start_limit, start_limit));
    return 1;
}

// The optional attributes of a text block, each on the block type it belongs to; anything else, or a
// value of the wrong type, leaves the default.
void read_attributes(const element& node, script_block& block) {
    element attrs;
    if (node["attrs"].get(attrs) != simdjson::SUCCESS || !attrs.is_object()) return;
    auto flag = [&](const char* key) {
        bool value = false;
        return attrs[key].get_bool().get(value) == simdjson::SUCCESS && value;
    };
    const std::string_view type = block.type;
    if (type == "sceneHeading") {
        block.scene_number = std::string(string_field(attrs, "sceneNumber"));
    } else if (type == "character") {
        block.dual = flag("dual");
    } else if (type == "action" || type == "dialogue") {
        block.centered = type == "action" && flag("centered");
        block.lyrics = flag("lyrics");
    } else if (type == "horizontalRule") {
        block.page_break = flag("pageBreak");
    } else if (type == "paragraph") {
        block.synopsis = flag("synopsis");
    } else if (type == "heading") {
        int64_t level = 0;
        double number = 0;
        if (attrs["level"].get_int64().get(level) != simdjson::SUCCESS &&
            attrs["level"].get_double().get(number) == simdjson::SUCCESS && number == std::trunc(number))
            level = static_cast<int64_t>(std::clamp(number, -1.0, 7.0));
        block.level = level >= 1 && level <= 6 ? static_cast<int>(level) : 0;
    }
}

class flattener {
public:
    explicit flattener(std::vector<script_block>& out) : m_out(out) {}

    // One block node: a text block gives one block, a container the blocks inside it.
    void block(const element& node, place& at, int depth) {
        std::string_view type = string_field(node, "type");
        simdjson::dom::array content;
        if (node["content"].get_array().get(content) != simdjson::SUCCESS) {
            emit(type, std::string(string_field(node, "text")), at);
            read_attributes(node, m_out.back());
            return;
        }
        if (depth >= max_depth) {
            emit(type, all_text(node), at);
            read_attributes(node, m_out.back());
            return;
        }
        if (is_list(type)) {
            list(node, content, type == "orderedList", at, depth);
            return;
        }
        bool holds_blocks = false;
        for (element child : content) holds_blocks = holds_blocks || (child.is_object() && !is_inline(child));
        styled_run run;
        for (element child : content) {
            if (!child.is_object()) continue;
            if (is_inline(child)) {
                run.add(child);
                continue;
            }
            if (!run.empty()) emit(type, std::exchange(run, {}), at);
            block(child, at, depth + 1);
        }
        // A text block always takes its place, even empty; beside blocks only a run with text counts.
        if (!holds_blocks || !run.empty()) {
            emit(type, std::move(run), at);
            read_attributes(node, m_out.back());
        }
    }

private:
    void list(const element& node, const simdjson::dom::array& items, bool ordered, place& at, int depth) {
        long long number = ordered ? list_start(node) : 0;
        bool any = false;
        for (element item : items) {
            if (!item.is_object()) continue;
            any = true;
            place inside = item_place(at, ordered ? std::to_string(number++) + ". " : "- ");
            block(item, inside, depth + 1);
        }
        if (!any) emit(string_field(node, "type"), std::string(), at);
    }

    void emit(std::string_view type, std::string text, place& at) { add_block(m_out, type, std::move(text), at); }
    void emit(std::string_view type, styled_run run, place& at) {
        add_block(m_out, type, std::move(run.text), at, std::move(run.styles), std::move(run.mentions));
    }

    std::vector<script_block>& m_out;
};

}  // namespace

script_document read_script_document(const element& node) {
    script_document document;
    simdjson::dom::array blocks;
    if (!node.is_object() || node["content"].get_array().get(blocks) != simdjson::SUCCESS) return document;
    document.blocks.reserve(blocks.size());
    flattener reader(document.blocks);
    for (element block : blocks) {
        place top;
        if (block.is_object()) {
            reader.block(block, top, 0);
        } else {
            document.blocks.push_back({});  // a stray value still takes its place
        }
    }
    return document;
}

result<script_document> parse_script_document(std::string_view json) {
    simdjson::dom::parser parser;
    element root;
    if (parser.parse(simdjson::padded_string(json)).get(root) != simdjson::SUCCESS)
        return fail("the script document is not valid JSON");
    return read_script_document(root);
}

// ---- Markup --------------------------------------------------------------------------------------

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 7> element_classes{{
    {"scene-heading", "sceneHeading"},
    {"action", "action"},
    {"character", "character"},
    {"dialogue", "dialogue"},
    {"parenthetical", "parenthetical"},
    {"transition", "transition"},
    {"shot", "shot"},
}};

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

void append_utf8(std::string& out, uint32_t cp) {
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Character references of text and attribute values; an unknown one stays as written.
std::string decode_entities(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        size_t semi = text.find(';', i);
        if (semi == std::string_view::npos || semi - i > 10) {
            out += '&';
            continue;
        }
        std::string_view name = text.substr(i + 1, semi - i - 1);
        static constexpr std::pair<std::string_view, uint32_t> named[] = {
            {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", 0xA0}};
        bool done = false;
        for (auto [n, cp] : named)
            if (name == n) {
                append_utf8(out, cp);
                done = true;
            }
        if (!done && name.size() > 1 && name[0] == '#') {
            bool hex = name[1] == 'x' || name[1] == 'X';
            std::string_view digits = name.substr(hex ? 2 : 1);
            uint32_t cp = 0;
            bool ok = !digits.empty();
            for (char c : digits) {
                int v = std::isdigit(static_cast<unsigned char>(c))           ? c - '0'
                        : hex && std::isxdigit(static_cast<unsigned char>(c)) ? std::tolower(c) - 'a' + 10
                                                                              : -1;
                if (v < 0 || cp > 0x10FFFF) ok = false;
                if (!ok) break;
                cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(v);
            }
            if (ok) {
                append_utf8(out, cp);
                done = true;
            }
        }
        if (done) {
            i = semi;
        } else {
            out += '&';
        }
    }
    return out;
}

struct tag {
    std::string name;  // lower case, without the slash
    bool closing = false;
    std::vector<std::pair<std::string, std::string>> attributes;

    std::string attribute(std::string_view key) const {
        for (const auto& [k, v] : attributes)
            if (k == key) return v;
        return {};
    }
    bool has(std::string_view key) const {
        for (const auto& a : attributes)
            if (a.first == key) return true;
        return false;
    }
};

// A forward-only reader of markup: text pieces and tags, comments skipped.
class markup_reader {
public:
    explicit markup_reader(std::string_view text) : m_text(text) {}

    bool done() const { return m_at >= m_text.size(); }
    bool at_tag() const {
        return m_at + 1 < m_text.size() && m_text[m_at] == '<' &&
               (std::isalpha(static_cast<unsigned char>(m_text[m_at + 1])) || m_text[m_at + 1] == '/' ||
                m_text[m_at + 1] == '!');
    }

    std::string_view read_text() {
        size_t start = m_at;
        while (!done() && !at_tag()) ++m_at;
        return m_text.substr(start, m_at - start);
    }

    // Reads the tag at the cursor; comments and declarations come back with an empty name.
    tag read_tag() {
        tag t;
        ++m_at;  // '<'
        if (m_text.compare(m_at, 3, "!--") == 0) {
            size_t end = m_text.find("-->", m_at + 3);
            m_at = end == std::string_view::npos ? m_text.size() : end + 3;
            return t;
        }
        if (m_text[m_at] == '!') {
            skip_past('>');
            return t;
        }
        if (m_text[m_at] == '/') {
            t.closing = true;
            ++m_at;
        }
        size_t start = m_at;
        while (!done() && !std::isspace(static_cast<unsigned char>(m_text[m_at])) && m_text[m_at] != '>' &&
               m_text[m_at] != '/')
            ++m_at;
        t.name = lower(m_text.substr(start, m_at - start));
        for (;;) {
            while (!done() && (std::isspace(static_cast<unsigned char>(m_text[m_at])) || m_text[m_at] == '/')) ++m_at;
            if (done()) break;
            if (m_text[m_at] == '>') {
                ++m_at;
                break;
            }
            size_t key_start = m_at;
            while (!done() && !std::isspace(static_cast<unsigned char>(m_text[m_at])) && m_text[m_at] != '=' &&
                   m_text[m_at] != '>' && m_text[m_at] != '/')
                ++m_at;
            std::string key = lower(m_text.substr(key_start, m_at - key_start));
            std::string value;
            while (!done() && std::isspace(static_cast<unsigned char>(m_text[m_at]))) ++m_at;
            if (!done() && m_text[m_at] == '=') {
                ++m_at;
                while (!done() && std::isspace(static_cast<unsigned char>(m_text[m_at]))) ++m_at;
                if (!done() && (m_text[m_at] == '"' || m_text[m_at] == '\'')) {
                    char quote = m_text[m_at++];
                    size_t value_start = m_at;
                    while (!done() && m_text[m_at] != quote) ++m_at;
                    value = decode_entities(m_text.substr(value_start, m_at - value_start));
                    if (!done()) ++m_at;
                } else {
                    size_t value_start = m_at;
                    while (!done() && !std::isspace(static_cast<unsigned char>(m_text[m_at])) && m_text[m_at] != '>')
                        ++m_at;
                    value = decode_entities(m_text.substr(value_start, m_at - value_start));
                }
            }
            if (key.empty()) {
                ++m_at;  // a stray character such as '='
                continue;
            }
            t.attributes.emplace_back(std::move(key), std::move(value));
        }
        return t;
    }

    // Skips everything up to and including the end tag `name` (for script and style).
    void skip_raw_text(std::string_view name) {
        while (!done()) {
            size_t lt = m_text.find("</", m_at);
            if (lt == std::string_view::npos) {
                m_at = m_text.size();
                return;
            }
            m_at = lt;
            tag t = read_tag();
            if (t.closing && t.name == name) return;
        }
    }

private:
    void skip_past(char c) {
        size_t end = m_text.find(c, m_at);
        m_at = end == std::string_view::npos ? m_text.size() : end + 1;
    }

    std::string_view m_text;
    size_t m_at = 0;
};

bool is_void(std::string_view name) {
    for (std::string_view v : {"br", "hr", "img", "input", "meta", "link", "wbr", "col", "area", "source"})
        if (name == v) return true;
    return false;
}

bool is_structure(std::string_view name) {
    return name == "ul" || name == "ol" || name == "li" || name == "blockquote";
}

bool is_text_block(std::string_view name) {
    if (name == "p" || name == "div" || name == "pre") return true;
    return name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6';
}

// The optional attributes as the editor writes them into markup: data attributes, a heading's level its tag.
void markup_attributes(const tag& t, script_block& block) {
    const std::string_view type = block.type;
    if (type == "sceneHeading") block.scene_number = t.attribute("data-scene-number");
    if (type == "character") block.dual = t.has("data-dual");
    if (type == "action") block.centered = t.has("data-centered");
    if (type == "action" || type == "dialogue") block.lyrics = t.has("data-lyrics");
    if (type == "horizontalRule") block.page_break = t.has("data-page-break");
    if (type == "paragraph") block.synopsis = t.has("data-synopsis");
    if (type == "heading") block.level = t.name[1] - '0';
}

std::string block_type_of(const tag& t) {
    if (t.name == "div") {
        std::string cls = t.attribute("class");
        for (auto [class_name, type] : element_classes)
            if (cls == class_name) return std::string(type);
        return "paragraph";
    }
    if (t.name == "p") return "paragraph";
    if (t.name == "pre") return "codeBlock";
    return "heading";
}

bool only_space(std::string_view text) {
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace

script_document parse_script_markup(std::string_view markup) {
    script_document document;
    markup_reader reader(markup);

    // The block being filled: a text block, or inline content met at the top level (a paragraph).
    bool in_block = false;
    bool loose = false;     // the open block was started by inline content, not by a tag
    std::string block_tag;  // the tag that opened it
    int depth = 0;          // nesting of the same tag inside it
    int mention_depth = 0;  // inside a mention span, whose own text is replaced by its label

    // The lists, list items and quotes around the reading point, outermost first.
    struct container {
        std::string tag;
        place at;            // a list item's: where its blocks go
        long long next = 1;  // an ordered list's: the next item's number
    };
    std::vector<container> containers;
    place top;
    auto current = [&]() -> place& {
        for (auto it = containers.rbegin(); it != containers.rend(); ++it)
            if (it->tag == "li") return it->at;
        return top;
    };

    auto open_block = [&](std::string_view type, std::string opened_by, bool is_loose) {
        add_block(document.blocks, type, {}, current());
        in_block = true;
        loose = is_loose;
        block_tag = std::move(opened_by);
        depth = 0;
    };

    while (!reader.done()) {
        if (!reader.at_tag()) {
            std::string_view raw = reader.read_text();
            if (mention_depth > 0) continue;
            if (!in_block) {
                // White space between the elements is ignored, and so is the white space before loose text.
                if (only_space(raw)) continue;
                while (std::isspace(static_cast<unsigned char>(raw.front()))) raw.remove_prefix(1);
                open_block("paragraph", "", true);
            }
            document.blocks.back().text += decode_entities(raw);
            continue;
        }
        tag t = reader.read_tag();
        if (t.name.empty()) continue;
        if (t.name == "script" || t.name == "style") {
            if (!t.closing) reader.skip_raw_text(t.name);
            continue;
        }
        if (mention_depth > 0) {
            if (t.name == "span" && !is_void(t.name)) mention_depth += t.closing ? -1 : 1;
            continue;
        }
        // A list or quote tag ends loose text and an open paragraph; inside other blocks it is inline.
        if (is_structure(t.name) && in_block && (loose || block_tag == "p")) in_block = false;
        if (is_structure(t.name) && !in_block) {
            if (t.closing) {
                auto open = std::find_if(containers.rbegin(), containers.rend(),
                                         [&](const container& c) { return c.tag == t.name; });
                if (open != containers.rend()) containers.erase(std::prev(open.base()), containers.end());
            } else if (t.name == "li") {
                // An item ends where the next one begins.
                if (!containers.empty() && containers.back().tag == "li") containers.pop_back();
                std::string marker = "- ";
                if (!containers.empty() && containers.back().tag == "ol")
                    marker = std::to_string(containers.back().next++) + ". ";
                place inside = item_place(current(), std::move(marker));
                containers.push_back({"li", std::move(inside)});
            } else {
                container list{t.name, {}};
                if (t.name == "ol" && t.has("start")) {
                    std::string start = t.attribute("start");
                    char* end = nullptr;
                    long long number = std::strtoll(start.c_str(), &end, 10);
                    if (end != start.c_str()) list.next = std::clamp(number, -start_limit, start_limit);
                }
                containers.push_back(std::move(list));
            }
            continue;
        }
        if (t.closing) {
            if (in_block && !loose && t.name == block_tag) {
                if (depth == 0) {
                    in_block = false;
                } else {
                    --depth;
                }
            }
            continue;
        }
        const bool starts_block = is_text_block(t.name) || t.name == "hr";
        if (starts_block && in_block && loose) in_block = false;
        if (starts_block && !in_block) {
            if (t.name == "hr") {
                add_block(document.blocks, "horizontalRule", {}, current());
            } else {
                open_block(block_type_of(t), t.name, false);
            }
            markup_attributes(t, document.blocks.back());
            continue;
        }
        if (!in_block) open_block("paragraph", "", true);
        if (t.name == block_tag) ++depth;
        if (t.name == "br") {
            document.blocks.back().text += '\n';
        } else if (t.name == "span" && t.attribute("data-type") == "mention") {
            std::string label = t.has("data-label") ? t.attribute("data-label") : t.attribute("data-id");
            document.blocks.back().text += label;
            mention_depth = 1;
        }
    }
    return document;
}

}  // namespace rq::core
