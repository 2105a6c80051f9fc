#include "script_document.hpp"

#include <simdjson.h>

#include <array>
#include <cctype>

namespace rq::core {
namespace {

using simdjson::dom::element;

std::string_view string_field(const element& node, const char* key) {
    std::string_view value;
    if (node[key].get_string().get(value) != simdjson::SUCCESS) return {};
    return value;
}

// The element text of one block: only its direct children count.
std::string element_text(const element& block) {
    std::string text;
    simdjson::dom::array children;
    if (block["content"].get_array().get(children) != simdjson::SUCCESS) return text;
    for (element child : children) {
        if (!child.is_object()) continue;
        std::string_view type = string_field(child, "type");
        if (type == "hardBreak") {
            text += '\n';
        } else if (type == "mention") {
            element attrs;
            if (child["attrs"].get(attrs) != simdjson::SUCCESS || !attrs.is_object()) continue;
            std::string_view label;
            if (attrs["label"].get_string().get(label) == simdjson::SUCCESS) {
                text += label;
            } else {
                text += string_field(attrs, "id");
            }
        } else {
            // Text runs, and any unknown inline node that carries text of its own.
            text += string_field(child, "text");
        }
    }
    return text;
}

}  // namespace

script_document read_script_document(const element& node) {
    script_document document;
    simdjson::dom::array blocks;
    if (!node.is_object() || node["content"].get_array().get(blocks) != simdjson::SUCCESS) return document;
    document.blocks.reserve(blocks.size());
    for (element block : blocks) {
        if (!block.is_object()) {
            document.blocks.push_back({});
            continue;
        }
        document.blocks.push_back({std::string(string_field(block, "type")), element_text(block)});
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

bool is_container(std::string_view name) {
    return name == "ul" || name == "ol" || name == "blockquote";
}

bool is_text_block(std::string_view name) {
    if (name == "p" || name == "div" || name == "pre") return true;
    return name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6';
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
    if (t.name == "ul") return "bulletList";
    if (t.name == "ol") return "orderedList";
    if (t.name == "blockquote") return "blockquote";
    if (t.name == "hr") return "horizontalRule";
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
    bool loose = false;       // the open block was started by inline content, not by a tag
    std::string block_tag;    // the tag that opened it
    int depth = 0;            // nesting of the same tag inside it
    int container_depth = 0;  // inside a list or quote, whose element text is empty
    std::string container_tag;
    int mention_depth = 0;  // inside a mention span, whose own text is replaced by its label

    auto open_block = [&](std::string type, std::string opened_by, bool is_loose) {
        document.blocks.push_back({std::move(type), {}});
        in_block = true;
        loose = is_loose;
        block_tag = std::move(opened_by);
        depth = 0;
    };

    while (!reader.done()) {
        if (!reader.at_tag()) {
            std::string_view raw = reader.read_text();
            if (container_depth > 0 || mention_depth > 0) continue;
            if (!in_block) {
                // White space between the elements is ignored.
                if (only_space(raw)) continue;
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
        if (container_depth > 0) {
            if (t.name == container_tag) container_depth += t.closing ? -1 : 1;
            continue;
        }
        if (mention_depth > 0) {
            if (t.name == "span" && !is_void(t.name)) mention_depth += t.closing ? -1 : 1;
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
        const bool starts_block = is_text_block(t.name) || is_container(t.name) || t.name == "hr";
        if (starts_block && in_block && loose) in_block = false;
        if (starts_block && !in_block) {
            if (is_container(t.name)) {
                document.blocks.push_back({block_type_of(t), {}});
                container_depth = 1;
                container_tag = t.name;
            } else if (t.name == "hr") {
                document.blocks.push_back({"horizontalRule", {}});
            } else {
                open_block(block_type_of(t), t.name, false);
            }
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
