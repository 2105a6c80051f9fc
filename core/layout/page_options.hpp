#pragma once
// The page layout a project prints in, and the choices of the Standard layout.

#include <optional>
#include <string_view>

namespace rq::core {

// Classic: the A4 layout of the PDF export as it has always been (core/pdf_layout.*).
// Standard: the industry's screenplay page (core/layout/standard_pages.*).
enum class page_layout { classic, standard };

enum class paper_size { letter, a4 };

struct standard_options {
    paper_size paper = paper_size::letter;
    bool scene_numbers = false;
    int blank_lines_before_heading = 2;  // 1 or 2: the blank line every element has, and one extra
    // " (CONT'D)" after a cue whose character spoke last in the scene (core/continued_cues.hpp). The
    // Classic exports read it here too: it is the project's choice, whatever the layout.
    bool auto_contd = true;
};

// What a project asks for; a project without a choice prints as it always has.
struct page_settings {
    page_layout layout = page_layout::classic;
    standard_options standard;
};

// The names the project file and the command line use: "classic", "standard"; "letter", "a4".
std::optional<page_layout> page_layout_named(std::string_view name);
std::optional<paper_size> paper_size_named(std::string_view name);

}  // namespace rq::core
