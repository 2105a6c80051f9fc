#include "layout/standard_format.hpp"

namespace rq::core {

element_format format_of(std::string_view type) {
    if (type == "sceneHeading") return {line_kind::scene_heading, 1.5, 60, true};
    if (type == "character") return {line_kind::character, 3.7, 38, true};  // 38: up to the 7.5 in edge
    if (type == "parenthetical") return {line_kind::parenthetical, 3.1, 20};
    if (type == "dialogue") return {line_kind::dialogue, 2.5, 35};
    // Right-aligned in a 2.0 in column: the longest usual transitions ("SMASH CUT TO:") stay on one line.
    if (type == "transition") return {line_kind::transition, 5.5, 20, false, true};
    if (type == "shot") return {line_kind::shot, 1.5, 60};
    return {line_kind::action, 1.5, 60};
}

bool keeps_with_next(line_kind kind) {
    // A shot introduces what follows as a heading does, so it keeps with it too.
    return kind == line_kind::scene_heading || kind == line_kind::shot || kind == line_kind::character ||
           kind == line_kind::parenthetical;
}

int blank_lines_before(line_kind previous, line_kind kind, const standard_options& options) {
    const bool in_speech =
        previous == line_kind::character || previous == line_kind::parenthetical || previous == line_kind::dialogue;
    if (in_speech && (kind == line_kind::parenthetical || kind == line_kind::dialogue)) return 0;
    if (kind == line_kind::scene_heading) return options.blank_lines_before_heading == 1 ? 1 : 2;
    return 1;
}

}  // namespace rq::core
