/*
 * Exercises the layout_view IPC command and the JSON shaping behind it. Each request goes through
 * a fresh router with the layout commands registered on a platform that runs background work
 * inline, so every answer has arrived by the time dispatch returns. The first two tests check
 * replies to a real document and to malformed payloads; the third builds pages by hand to show how
 * standard_view_json turns each kind of line into runs, more, contd and cont.
 */
#include <gtest/gtest.h>

#include "layout/standard_view.hpp"
#include "layout_commands.hpp"

namespace {

// Only background work is used; it runs at once, as if the main loop had come back to it.
struct inline_platform : rq::platform {
    void open_dialog(const std::vector<rq::file_filter>&, bool, paths_callback) override {}
    void save_dialog(const std::vector<rq::file_filter>&, const std::string&, path_callback) override {}
    void message(const std::string&) override {}
    void confirm(const std::string&, std::function<void(bool)>) override {}
    void open_uri(const std::string&, std::function<void(rq::result<rq::unit>)>) override {}
    void window_start_move() override {}
    void window_toggle_maximize() override {}
    void window_minimize() override {}
    void window_close() override {}
    void show_about() override {}
    // Runs the work and then its completion at once, so an answer sent from background work
    // arrives before dispatch returns.
    void run_in_background(std::function<void()> work, std::function<void()> done) override {
        work();
        done();
    }
};

// Collects every answer rather than the last, so a test can tell an unanswered request (empty
// vector) from one answered twice.
std::vector<rq::ipc_response> call(const std::string& body) {
    inline_platform os;
    rq::ipc_router router;
    rq::register_layout_commands(router, os);
    std::vector<rq::ipc_response> answers;
    router.dispatch({"layout_view", {}, body}, [&](rq::ipc_response r) { answers.push_back(std::move(r)); });
    return answers;
}

TEST(LayoutView, AnswersTheLineStartsOfEveryBlockOnItsPage) {
    // A heading, then action of 70 characters: it wraps after the 60-character line's last space.
    const std::string action(40, 'a');
    const auto answers = call(R"({"paperSize":"a4","document":{"type":"doc","content":[)"
                              R"({"type":"sceneHeading","content":[{"type":"text","text":"int. room"}]},)"
                              R"({"type":"action","content":[{"type":"text","text":")" +
                              action + " " + action + R"("}]}]}})");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].status, 200);
    // Each run is a block index, then the row the block starts on, then the character where each
    // of its lines begins: the heading is block 0 on row 0, and the action, block 1, starts on row
    // 2 with its second line at 41, just past 40 a's and the space.
    EXPECT_EQ(answers[0].body, R"({"pages":[{"number":1,"runs":[[0,0,0],[1,2,0,41]]}]})");
}

TEST(LayoutView, BadPayloadsAreAnsweredOnceWith400) {
    struct {
        std::string body;
        std::string error;
    } cases[] = {
        {"", "the export payload is not valid JSON"},
        {"[]", "the export payload must be a JSON object"},
        {R"({"paperSize":4})", "\"paperSize\" must be a string"},
        {R"({"sceneNumbers":"yes"})", "\"sceneNumbers\" must be true or false"},
    };
    // Each case gets its own router through call, and the whole error body must match what
    // ipc_response::error builds for 400.
    for (const auto& c : cases) {
        const auto answers = call(c.body);
        ASSERT_EQ(answers.size(), 1u) << c.body;
        EXPECT_EQ(answers[0].status, 400) << c.body;
        EXPECT_EQ(answers[0].body, rq::ipc_response::error(400, c.error).body) << c.body;
    }
}

TEST(LayoutView, ShapesMoreContinuedCuesAddedContdAndEmptyPages) {
    using rq::core::line_kind;
    // In each page_line the first field is the row, the fifth the block and the sixth the
    // character where the line starts in that block.
    rq::core::standard_pages pages{rq::core::paper_size::letter, {}};
    pages.pages.push_back({1, {{0, 3.7, "ANA", line_kind::character, 0, 0},
                               {1, 2.5, "One.", line_kind::dialogue, 1, 0},
                               {2, 2.5, "Two.", line_kind::dialogue, 1, 5},
                               {3, 3.7, "(MORE)", line_kind::more, 0}}});
    pages.pages[0].lines[0].added_contd = true;
    rq::core::page_line cont{0, 3.7, R"x(ANA "A" (CONT'D))x", line_kind::character, 0};
    cont.continued = true;
    pages.pages.push_back({2, {{-4, 7.3, "2.", line_kind::page_number},
                               cont,
                               {1, 1.0, "1", line_kind::scene_number, 2},
                               {1, 1.5, "INT.", line_kind::scene_heading, 2, 0},
                               {1, 7.4, "1", line_kind::scene_number, 2}}});
    pages.pages.push_back({3, {}});
    // Block 1's two dialogue lines merge into one run [1,1,0,5]; the (MORE) line becomes "more":3
    // and the added_contd cue is listed in contd; on page 2 the continued cue becomes cont text
    // instead of a run, page and scene numbers leave no run, and an empty page keeps an empty runs
    // array.
    EXPECT_EQ(rq::core::standard_view_json(pages),
              R"({"pages":[{"number":1,"runs":[[0,0,0],[1,1,0,5]],"more":3,"contd":[0]},)"
              R"x({"number":2,"runs":[[2,1,0]],"cont":"ANA \"A\" (CONT'D)"},{"number":3,"runs":[]}]})x");
}

}  // namespace
