/*
 * Serialises the Standard pages into the JSON the header describes, one object per page. A single
 * pass over each page's lines groups consecutive text lines of one block into a run and also
 * collects the page's (MORE) row, its repeated cue and its CONT'D cues, which are written after
 * the runs.
 */
#include "layout/standard_view.hpp"

#include <cstdio>
#include <utility>

namespace rq::core {
namespace {

void append_quoted(std::string& out, const std::string& text) {
    out += '"';
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

bool is_text_line(line_kind kind) {
    return kind != line_kind::more && kind != line_kind::scene_number && kind != line_kind::page_number;
}

}  // namespace

std::string standard_view_json(const standard_pages& pages) {
    std::string out = "{\"pages\":[";
    bool first_page = true;
    for (const auto& page : pages.pages) {
        if (!std::exchange(first_page, false)) out += ',';
        out += "{\"number\":" + std::to_string(page.number) + ",\"runs\":[";
        int run_block = -1;
        int more = -1;
        const std::string* cont = nullptr;
        std::string contd;
        for (const auto& line : page.lines) {
            if (line.added_contd) contd += (contd.empty() ? "" : ",") + std::to_string(line.block);
            if (line.kind == line_kind::more) more = line.row;
            if (line.continued) cont = &line.text;
            // Runs hold only a block's own printed lines, so the (MORE), scene number and page
            // number lines, the repeated cue and lines of no block are left out.
            if (!is_text_line(line.kind) || line.continued || line.block < 0) continue;
            // A new block closes the open run and opens its own with the block and its first row;
            // each further line adds only its offset.
            if (line.block != run_block) {
                if (run_block >= 0) out += "],";
                run_block = line.block;
                out += '[' + std::to_string(line.block) + ',' + std::to_string(line.row);
            }
            out += ',' + std::to_string(line.offset);
        }
        if (run_block >= 0) out += ']';
        out += ']';
        if (more >= 0) out += ",\"more\":" + std::to_string(more);
        if (!contd.empty()) out += ",\"contd\":[" + contd + ']';
        if (cont) {
            out += ",\"cont\":";
            append_quoted(out, *cont);
        }
        out += '}';
    }
    out += "]}";
    return out;
}

}  // namespace rq::core
