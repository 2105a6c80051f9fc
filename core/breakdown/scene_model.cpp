#include "breakdown/scene_model.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "layout/column_wrap.hpp"
#include "layout/standard_pages.hpp"
#include "pdf_layout.hpp"
#include "pdf_text.hpp"

namespace rq::core {
namespace {

bool is_space(char32_t c) {
    return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == 0xA0;
}

// Capitals, single spaces, no spaces at either end.
std::u32string normalized(std::u32string_view text) {
    std::u32string out;
    for (char32_t c : upper_case(text)) {
        if (is_space(c)) {
            if (!out.empty() && out.back() != U' ') out += U' ';
        } else {
            out += c;
        }
    }
    while (!out.empty() && out.back() == U' ') out.pop_back();
    return out;
}

std::u32string trimmed(std::u32string_view text, std::u32string_view also = U"") {
    auto strip = [&](char32_t c) { return is_space(c) || also.find(c) != std::u32string_view::npos; };
    size_t begin = 0, end = text.size();
    while (begin < end && strip(text[begin])) ++begin;
    while (end > begin && strip(text[end - 1])) --end;
    return std::u32string(text.substr(begin, end - begin));
}

// The text as printed: notes and boneyard left out.
std::u32string printed(std::string_view utf8) {
    std::u32string text = decode_utf8(utf8);
    if (auto spans = unprinted_spans(text); !spans.empty()) text = without_spans(text, spans);
    return text;
}

// A trailing "#12A#": its inside, and the text before it.
std::pair<std::u32string, std::u32string> split_scene_number(std::u32string_view text) {
    std::u32string body = trimmed(text);
    if (body.size() >= 3 && body.back() == U'#') {
        const size_t open = body.rfind(U'#', body.size() - 2);
        if (open != std::u32string::npos) {
            std::u32string number = trimmed(std::u32string_view(body).substr(open + 1, body.size() - open - 2));
            if (!number.empty() && number.find(U' ') == std::u32string::npos)
                return {trimmed(std::u32string_view(body).substr(0, open)), number};
        }
    }
    return {body, {}};
}

struct prefix {
    std::u32string_view text;
    const char* place;
};

// Longest first, so that "INT./EXT." is not read as "INT." followed by "/EXT.".
constexpr prefix prefixes[] = {
    {U"INT./EXT.", "INT/EXT"}, {U"INT./EXT", "INT/EXT"}, {U"INT/EXT.", "INT/EXT"}, {U"INT/EXT", "INT/EXT"},
    {U"EXT./INT.", "INT/EXT"}, {U"EXT./INT", "INT/EXT"}, {U"EXT/INT.", "INT/EXT"}, {U"EXT/INT", "INT/EXT"},
    {U"I/E.", "INT/EXT"},      {U"I/E", "INT/EXT"},      {U"INT.", "INT"},         {U"INT", "INT"},
    {U"EXT.", "EXT"},          {U"EXT", "EXT"},          {U"EST.", "EXT"},         {U"EST", "EXT"},
};

bool is_dash(char32_t c) {
    return c == U'-' || c == 0x2013 || c == 0x2014;
}

std::string upper_utf8(std::string_view text) {
    return encode_utf8(normalized(decode_utf8(text)));
}

}  // namespace

scene_heading parse_scene_heading(std::string_view text) {
    std::u32string line = normalized(printed(text));
    // A forced heading: one leading full stop ("..." is an ellipsis, not a forced heading).
    if (line.size() > 1 && line[0] == U'.' && line[1] != U'.') line = trimmed(std::u32string_view(line).substr(1));
    line = split_scene_number(line).first;

    scene_heading heading;
    std::u32string_view rest = line;
    for (const auto& [written, place] : prefixes) {
        if (!rest.starts_with(written)) continue;
        const std::u32string_view after = rest.substr(written.size());
        // "INT BARN" needs the space; "INT.BARN" does not. "INTERCUT" or "EXTRA" is no prefix.
        if (!after.empty() && after[0] != U' ' && written.back() != U'.') continue;
        heading.place = place;
        rest = after;
        break;
    }
    // The time follows the last dash that stands apart from a word: "HOUSE - KITCHEN - NIGHT", "BARN -DAY".
    std::u32string body = trimmed(rest);
    size_t split = std::u32string::npos;
    for (size_t i = body.size(); i-- > 0;) {
        if (!is_dash(body[i])) continue;
        const bool space_before = i == 0 || body[i - 1] == U' ' || is_dash(body[i - 1]);
        const bool space_after = i + 1 == body.size() || body[i + 1] == U' ';
        if (space_before || space_after) {
            split = i;
            break;
        }
    }
    if (split == std::u32string::npos) {
        heading.location = encode_utf8(trimmed(body));
    } else {
        const std::u32string_view view = body;
        heading.location = encode_utf8(trimmed(view.substr(0, split), U"-\u2013\u2014"));
        heading.time = encode_utf8(trimmed(view.substr(split + 1), U"-\u2013\u2014"));
    }
    return heading;
}

std::string heading_scene_number(std::string_view text) {
    return encode_utf8(split_scene_number(normalized(printed(text))).second);
}

std::string cue_name(std::string_view cue) {
    std::u32string name;
    int depth = 0;
    for (char32_t c : printed(cue)) {
        if (c == U'(') {
            ++depth;
        } else if (c == U')') {
            depth = std::max(depth - 1, 0);
        } else if (depth == 0) {
            name += c;
        }
    }
    // Fountain's marks: "@" forces a cue, "^" makes it the second of a dual dialogue.
    std::u32string out = trimmed(normalized(name), U"^");
    if (!out.empty() && out[0] == U'@') out = trimmed(std::u32string_view(out).substr(1));
    return encode_utf8(out);
}

int word_count(std::string_view text) {
    int words = 0;
    bool in_word = false, counted = false;
    for (char32_t c : decode_utf8(text)) {
        if (is_space(c)) {
            in_word = false;
            continue;
        }
        if (!in_word) counted = false;
        in_word = true;
        const bool letter = (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') ||
                            (c >= 0xC0 && !(c >= 0x2000 && c <= 0x2BFF) && c != 0xD7 && c != 0xF7 && c != 0xFFFD);
        if (letter && !counted) {
            ++words;
            counted = true;
        }
    }
    return words;
}

std::string_view day_or_night(std::string_view time) {
    const std::string upper = upper_utf8(time);
    for (const char* night : {"NIGHT", "EVENING", "DUSK", "SUNSET"})
        if (upper.find(night) != std::string::npos) return "N";
    for (const char* day : {"DAY", "MORNING", "AFTERNOON", "DAWN", "NOON", "SUNRISE"})
        if (upper.find(day) != std::string::npos) return "D";
    return "";
}

std::string format_eighths(int eighths) {
    const int whole = eighths / 8, rest = eighths % 8;
    if (rest == 0) return std::to_string(whole);
    const std::string part = std::to_string(rest) + "/8";
    return whole > 0 ? std::to_string(whole) + " " + part : part;
}

namespace {

enum record_kind { character_record, prop_record, location_record };

// The records by id, and by name in capitals for mentions that carry a label as their id.
class record_index {
public:
    explicit record_index(const export_request& request) {
        add(request.characters, character_record);
        add(request.props, prop_record);
        add(request.locations, location_record);
    }

    // The record of a mention id: its kind and id; none for a deleted record.
    std::vector<std::pair<record_kind, const std::string*>> resolve(const std::string& id) const {
        std::vector<std::pair<record_kind, const std::string*>> found;
        if (auto at = m_by_id.find(id); at != m_by_id.end()) {
            found.push_back(at->second);
            return found;
        }
        if (auto range = m_by_name.equal_range(upper_utf8(id)); range.first != range.second)
            for (auto it = range.first; it != range.second; ++it) found.push_back(it->second);
        return found;
    }

    // The id of the record of `kind` named `name` (in capitals), or "".
    std::string named(record_kind kind, const std::string& upper_name) const {
        auto range = m_by_name.equal_range(upper_name);
        for (auto it = range.first; it != range.second; ++it)
            if (it->second.first == kind) return *it->second.second;
        return {};
    }

private:
    void add(const std::vector<list_entry>& records, record_kind kind) {
        for (const auto& record : records) {
            if (record.id.empty()) continue;
            m_by_id.emplace(record.id, std::pair{kind, &record.id});
            // The first record of a name wins, as the list shows it first.
            const std::string name = upper_utf8(record.name);
            if (!name.empty() && named(kind, name).empty()) m_by_name.emplace(name, std::pair{kind, &record.id});
        }
    }

    std::unordered_map<std::string, std::pair<record_kind, const std::string*>> m_by_id;
    std::unordered_multimap<std::string, std::pair<record_kind, const std::string*>> m_by_name;
};

void add_once(std::vector<std::string>& ids, const std::string& id) {
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
}

// A printed line of the script wherever the layout put it: the page, its top in the page's units, its block.
struct placed_line {
    int page;
    double top;
    int block;
};

struct page_geometry {
    double line_height;  // a line's height in the page's units
    double page_top;     // where the text area begins and ends: eight eighths between them
    double page_bottom;
};

// The printed lines of the script in the request's layout, the page geometry and the page count.
std::vector<placed_line> placed_lines(const export_request& request, page_geometry& geometry, int& pages) {
    std::vector<placed_line> lines;
    if (request.pages.layout == page_layout::standard) {
        const standard_pages laid = lay_out_standard(request.script, request.pages.standard);
        geometry = {1, 0, standard::lines_per_page};
        pages = std::max<int>(1, static_cast<int>(laid.pages.size()));
        for (size_t p = 0; p < laid.pages.size(); ++p)
            for (const auto& line : laid.pages[p].lines)
                if (line.block >= 0) lines.push_back({static_cast<int>(p), static_cast<double>(line.row), line.block});
    } else {
        // A line's top is a line above its baseline; the first baseline is at the top margin.
        geometry = {layout::script_line, layout::top - layout::script_line, layout::script_bottom - layout::script_line};
        pages = 1;
        for (const auto& line : classic_script_lines(request.script)) {
            lines.push_back({line.page, line.baseline - layout::script_line, line.block});
            pages = std::max(pages, line.page + 1);
        }
    }
    return lines;
}

// Where a scene prints on one page: from its first line's top to its last line's bottom.
struct page_span {
    int page;
    double top;
    double bottom;
};

}  // namespace

scene_model build_scene_model(const export_request& request) {
    scene_model model;
    const auto& blocks = request.script.blocks;
    const record_index records(request);
    std::vector<int> scene_of(blocks.size(), -1);

    int counted = 0;
    int cue = -1;  // the cast entry of the speech being read, -1 outside a speech
    for (size_t i = 0; i < blocks.size(); ++i) {
        const script_block& block = blocks[i];
        if (block.type == "sceneHeading") {
            scene s;
            s.block = static_cast<int>(i);
            s.heading = encode_utf8(trimmed(printed(block.text)));
            s.parts = parse_scene_heading(block.text);
            ++counted;
            s.number = !block.scene_number.empty() ? block.scene_number : heading_scene_number(block.text);
            if (s.number.empty()) s.number = std::to_string(counted);
            s.location_id = records.named(location_record, s.parts.location);
            model.scenes.push_back(std::move(s));
            cue = -1;
        }
        if (model.scenes.empty()) continue;
        scene& current = model.scenes.back();
        scene_of[i] = static_cast<int>(model.scenes.size()) - 1;

        if (block.type == "character") {
            const std::string name = cue_name(block.text);
            cue = -1;
            if (!name.empty()) {
                auto at = std::find_if(current.cast.begin(), current.cast.end(),
                                       [&](const scene_cast& c) { return c.name == name; });
                if (at == current.cast.end()) {
                    current.cast.push_back({name, records.named(character_record, name)});
                    at = current.cast.end() - 1;
                }
                ++at->cues;
                cue = static_cast<int>(at - current.cast.begin());
            }
        } else if (block.type == "dialogue") {
            if (cue >= 0) current.cast[static_cast<size_t>(cue)].words += word_count(encode_utf8(printed(block.text)));
        } else if (block.type != "parenthetical") {
            cue = -1;
        }
        if (block.synopsis && current.synopsis.empty()) current.synopsis = encode_utf8(trimmed(printed(block.text)));
        for (const auto& mention : block.mentions) {
            for (auto [kind, id] : records.resolve(mention.id)) {
                add_once(kind == character_record ? current.characters
                         : kind == prop_record    ? current.props
                                                  : current.locations,
                         *id);
            }
        }
    }

    page_geometry geometry{};
    const std::vector<placed_line> lines = placed_lines(request, geometry, model.pages);
    // Each scene's stretch on each page it prints on; lines come in reading order, so scenes come in order.
    std::vector<std::vector<page_span>> spans(model.scenes.size());
    std::vector<int> heading_page(model.scenes.size(), 0);
    for (const auto& line : lines) {
        if (line.block < 0 || static_cast<size_t>(line.block) >= scene_of.size()) continue;
        const int s = scene_of[static_cast<size_t>(line.block)];
        if (s < 0) continue;
        auto& list = spans[static_cast<size_t>(s)];
        if (list.empty() || list.back().page != line.page) {
            list.push_back({line.page, line.top, line.top + geometry.line_height});
        } else {
            list.back().top = std::min(list.back().top, line.top);
            list.back().bottom = std::max(list.back().bottom, line.top + geometry.line_height);
        }
        if (line.block == model.scenes[static_cast<size_t>(s)].block && heading_page[static_cast<size_t>(s)] == 0)
            heading_page[static_cast<size_t>(s)] = line.page + 1;
    }

    // The first printed stretch of the next scene that prints: a scene's share of a page it shares with that
    // one ends where that one begins.
    std::vector<const page_span*> next_printed(model.scenes.size(), nullptr);
    for (size_t s = model.scenes.size(); s-- > 1;)
        next_printed[s - 1] = spans[s].empty() ? next_printed[s] : &spans[s].front();

    int last_page = 1;
    for (size_t s = 0; s < model.scenes.size(); ++s) {
        scene& current = model.scenes[s];
        const auto& list = spans[s];
        current.page = heading_page[s] > 0 ? heading_page[s] : list.empty() ? last_page : list.front().page + 1;
        const page_span* next = next_printed[s];
        int eighths = 0;
        for (size_t k = 0; k < list.size(); ++k) {
            // A page's room goes to the scenes on it: a scene that goes on overleaf, or is the last to start on
            // its page, takes the rest of the page; one followed on the same page ends where the next begins.
            // Only the script's last page ends at its last line.
            double bottom = list[k].bottom;
            if (k + 1 < list.size()) {
                bottom = geometry.page_bottom;
            } else if (next) {
                bottom = next->page == list[k].page ? std::max(bottom, next->top) : std::max(bottom, geometry.page_bottom);
            }
            const double top = k > 0 ? geometry.page_top : list[k].top;
            const double share = (bottom - top) / (geometry.page_bottom - geometry.page_top) * 8;
            // Each page's share to the nearest eighth, never less than one.
            eighths += std::max(1, static_cast<int>(std::floor(share + 0.5)));
        }
        current.eighths = std::max(1, eighths);
        if (!list.empty()) last_page = list.back().page + 1;
    }
    return model;
}

namespace {

void append_quoted(std::string& out, std::string_view text) {
    out += '"';
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
}

void append_ids(std::string& out, const char* key, const std::vector<std::string>& ids) {
    out += ",\"";
    out += key;
    out += "\":[";
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i) out += ',';
        append_quoted(out, ids[i]);
    }
    out += ']';
}

}  // namespace

std::string scene_model_json(const scene_model& model) {
    std::string out = "{\"pages\":" + std::to_string(model.pages) + ",\"scenes\":[";
    for (size_t i = 0; i < model.scenes.size(); ++i) {
        const scene& s = model.scenes[i];
        if (i) out += ',';
        out += "{\"block\":" + std::to_string(s.block) + ",\"number\":";
        append_quoted(out, s.number);
        out += ",\"heading\":";
        append_quoted(out, s.heading);
        out += ",\"place\":";
        append_quoted(out, s.parts.place);
        out += ",\"location\":";
        append_quoted(out, s.parts.location);
        out += ",\"time\":";
        append_quoted(out, s.parts.time);
        if (!s.location_id.empty()) {
            out += ",\"locationId\":";
            append_quoted(out, s.location_id);
        }
        out += ",\"page\":" + std::to_string(s.page) + ",\"eighths\":" + std::to_string(s.eighths);
        if (!s.synopsis.empty()) {
            out += ",\"synopsis\":";
            append_quoted(out, s.synopsis);
        }
        out += ",\"cast\":[";
        for (size_t c = 0; c < s.cast.size(); ++c) {
            const scene_cast& cast = s.cast[c];
            if (c) out += ',';
            out += "{\"name\":";
            append_quoted(out, cast.name);
            if (!cast.id.empty()) {
                out += ",\"id\":";
                append_quoted(out, cast.id);
            }
            out += ",\"cues\":" + std::to_string(cast.cues) + ",\"words\":" + std::to_string(cast.words) + "}";
        }
        out += ']';
        append_ids(out, "characters", s.characters);
        append_ids(out, "props", s.props);
        append_ids(out, "locations", s.locations);
        out += '}';
    }
    out += "]}";
    return out;
}

}  // namespace rq::core
