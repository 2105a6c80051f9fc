#include "layout/standard_text.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "test_data.hpp"

namespace {

using namespace rq::core;

// Two pages: a speech split with (MORE) and (CONT'D), a page number, scene numbers and a transition.
script_document two_pages() {
    script_document d;
    d.blocks.push_back({"sceneHeading", "int. kitchen - day"});
    d.blocks.push_back({"action", "Sunlight streams through the window."});
    for (int i = 0; i < 11; ++i) {
        d.blocks.push_back({"character", i % 2 ? "john" : "maria"});
        d.blocks.push_back({"dialogue", "I waited for you all night long, and you never came home."});
    }
    d.blocks.push_back({"character", "maria"});
    d.blocks.push_back({"parenthetical", "(quietly)"});
    d.blocks.push_back({"dialogue", "Where were you? The café closed at ten. Nobody had seen you since noon, "
                                    "and your phone was off. I called everyone."});
    d.blocks.push_back({"transition", "CUT TO:"});
    d.blocks.push_back({"sceneHeading", "ext. street - night"});
    d.blocks.push_back({"paragraph", "She runs.", "1. ", 0});
    return d;
}

TEST(StandardText, TwoPagesAsTheyPrint) {
    const std::string text = standard_plain_text(lay_out_standard(two_pages(), {.scene_numbers = true}));
    if (std::getenv("REELQUILL_WRITE_GOLDEN")) std::ofstream("/tmp/standard_two_pages.txt") << text;
    EXPECT_EQ(text, test_data("standard_two_pages.txt"));
}

// A written scene number longer than the line: the copy on the right would start left of the page's edge, and
// follows the heading after a space instead.
TEST(StandardText, SceneNumberLongerThanTheLineFollowsTheHeading) {
    script_document d;
    script_block heading{"sceneHeading", "int. a - day"};
    heading.scene_number = "1" + std::string(240, 'C') + "2A";
    d.blocks.push_back(heading);
    const std::string text = standard_plain_text(lay_out_standard(d, {.scene_numbers = true}));
    EXPECT_NE(text.find(heading.scene_number + " INT. A - DAY " + heading.scene_number + "\n"), std::string::npos);
}

TEST(StandardText, EmptyScriptIsEmptyText) {
    EXPECT_EQ(standard_plain_text(lay_out_standard({}, {})), "");
}

}  // namespace
