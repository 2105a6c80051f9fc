#pragma once
// The breakdown of a script into scenes: each scene from its heading to the next heading, with the
// heading's parts, where it starts and how long it runs in eighths of a page (in the page layout in
// use), who speaks in it and which project records it mentions. Everything is derived from the script
// and the records; nothing of it is stored.

#include <string>
#include <string_view>
#include <vector>

#include "export_request.hpp"
#include "script_document.hpp"

namespace rq::core {

// What a heading says: "INT. BARN - NIGHT" is {"INT", "BARN", "NIGHT"}. The place is "INT", "EXT",
// "INT/EXT" (also for "I/E" and "EXT./INT.") or "" when the heading has no prefix; location and time are
// in capitals, as the heading prints.
struct scene_heading {
    std::string place;
    std::string location;
    std::string time;

    bool operator==(const scene_heading&) const = default;
};

// Reads forced headings (".FLASHBACK"), lower case, extra spaces and a trailing Fountain scene number ("#12#").
scene_heading parse_scene_heading(std::string_view text);

// The scene number written at the end of a heading ("INT. BARN - DAY #12A#" gives "12A"), or "".
std::string heading_scene_number(std::string_view text);

// A cue's character: capitals, without its extensions ("Anna (V.O.)" and "ANNA (CONT'D)" are "ANNA").
std::string cue_name(std::string_view cue);

// Words of a text: runs of characters between spaces that hold a letter or a digit.
int word_count(std::string_view text);

// "D" for day-time words (DAY, MORNING, ...), "N" for night-time ones (NIGHT, DUSK, ...), else "".
std::string_view day_or_night(std::string_view time);

struct scene_cast {
    std::string name;  // cue_name
    std::string id;    // the Characters record of that name, case-insensitively; "" when none
    int cues = 0;
    int words = 0;  // words of dialogue under those cues; parentheticals do not count
};

struct scene {
    int block = 0;         // the heading's index in the document's blocks
    std::string number;    // the heading's own number, else its count from 1
    std::string heading;   // the heading's text, notes left out
    scene_heading parts;
    std::string location_id;  // the Locations record named like parts.location; "" when none
    int page = 1;             // 1-based page of the heading
    int eighths = 1;          // length in eighths of a page, at least 1
    std::string synopsis;     // the first synopsis paragraph in the scene
    std::vector<scene_cast> cast;  // in the order they first speak
    // Records mentioned in the scene, by id, each once, in the order of first mention. A mention whose id
    // is no record's id counts for the record whose name is that id (older mentions carry the label as id).
    std::vector<std::string> characters;
    std::vector<std::string> props;
    std::vector<std::string> locations;
};

struct scene_model {
    int pages = 1;  // the script's pages in the layout in use
    std::vector<scene> scenes;
};

// The scenes of the request's script in its page layout (Standard: core/layout; Classic: the PDF layout's
// script pages, without the title page), linked to its characters, locations and props by id.
scene_model build_scene_model(const export_request& request);

// The model as the `scene_model` command answers it (see ARCHITECTURE.md).
std::string scene_model_json(const scene_model& model);

// "1 3/8" for 11 eighths, "3/8", "2".
std::string format_eighths(int eighths);

}  // namespace rq::core
