/*
 * Drives the app commands end to end through the router with a fake platform, checking both the
 * answers and the system requests they make. recording_platform answers dialogs from queues, logs
 * each system request as a string, and holds background work until drain(), so a test can see
 * whether a command answers before or after its background step. host wires a router to that
 * platform; its call() feeds the body to any body watcher in growing 1 MiB prefixes, dispatches,
 * then drains. The tests cover argument errors, dialogs, file round trips, project archives and
 * their deferred check, exports, script import, page layout and reports.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <stdexcept>

#include "app_commands.hpp"
#include "interchange/fdx.hpp"
#include "interchange/fountain.hpp"
#include "ipc_router.hpp"
#include "project_archive.hpp"
#include "script_json.hpp"
#include "temp_folder.hpp"

namespace {

// Answers dialogs from queues and records what the commands asked of the system. Background work
// is queued and run on `drain()`, as the main loop would run it later.
struct recording_platform : rq::platform {
    // Each dialog call pops one answer; an empty queue answers as a cancelled dialog (nullopt).
    std::deque<std::optional<std::vector<std::string>>> open_answers;
    std::deque<std::optional<std::string>> save_answers;
    bool confirm_answer = false;
    // One entry per system request, in order; tests compare the whole list.
    std::vector<std::string> calls;
    // Queued steps, each pairing the work with its completion, so an answer arrives only on
    // drain().
    std::vector<std::function<void()>> background;

    void open_dialog(const std::vector<rq::file_filter>& filters, bool multiple, paths_callback done) override {
        // Filters are logged as " name:ext,ext," with a comma after each extension, e.g. "open
        // many Images:png,jpg,"; with no filters only "open one" remains.
        std::string call = multiple ? "open many" : "open one";
        for (const auto& f : filters) {
            call += " " + f.name + ":";
            for (const auto& e : f.extensions) call += e + ",";
        }
        calls.push_back(call);
        auto answer = open_answers.empty() ? std::nullopt : open_answers.front();
        if (!open_answers.empty()) open_answers.pop_front();
        // The answer is handed back during the call itself, so dialogs never wait for drain().
        done(answer);
    }
    void save_dialog(const std::vector<rq::file_filter>&, const std::string& name, path_callback done) override {
        calls.push_back("save " + name);
        auto answer = save_answers.empty() ? std::nullopt : save_answers.front();
        if (!save_answers.empty()) save_answers.pop_front();
        done(answer);
    }
    void message(const std::string& text) override { calls.push_back("message " + text); }
    void confirm(const std::string& text, std::function<void(bool)> done) override {
        calls.push_back("confirm " + text);
        // The answer is whatever confirm_answer holds at the moment of the call, so a test sets it
        // before each confirm.
        done(confirm_answer);
    }
    void open_uri(const std::string& uri, std::function<void(rq::result<rq::unit>)> done) override {
        calls.push_back("open " + uri);
        // open_uri always succeeds here; the address checks tested below happen before it is
        // reached.
        done(rq::unit{});
    }
    void download_delivered(const std::string& path) override { calls.push_back("delivered " + path); }
    void set_appearance(bool dark) override { calls.push_back(dark ? "appearance dark" : "appearance light"); }
    void window_start_move() override { calls.push_back("move"); }
    void window_toggle_maximize() override { calls.push_back("maximize"); }
    void window_minimize() override { calls.push_back("minimize"); }
    void window_close() override { calls.push_back("close"); }
    void show_about() override { calls.push_back("about"); }
    void run_in_background(std::function<void()> work, std::function<void()> done) override {
        // Work and completion run back to back in one step, so a command's answer cannot come
        // before its work.
        background.push_back([work, done] {
            work();
            done();
        });
    }
    void drain() {
        // Steps queued while draining, such as a check queued behind a load, run in the same loop,
        // since it rereads the queue until it is empty.
        while (!background.empty()) {
            auto next = std::move(background.front());
            // The step is taken off the front before it runs, so a step that queues more does not
            // disturb the one in hand.
            background.erase(background.begin());
            next();
        }
    }
};

struct host {
    recording_platform os;
    rq::ipc_router router;
    // These launch arguments are what get_launch_args answers.
    host() { rq::register_app_commands(router, os, {"/usr/bin/reelquill", "--flag", "/p/My Film.reelquill"}); }

    // Sends one call and returns its answer; fails the test unless exactly one answer arrives. The body is
    // shown to the command's watcher 1 MiB at a time first, as the web view's backend reads it.
    rq::ipc_response call(const std::string& command, const std::string& body = "",
                          std::map<std::string, std::string> query = {}) {
        std::vector<rq::ipc_response> answers;
        rq::ipc_request request{command, std::move(query), body};
        request.watcher = router.body_watcher(request);
        // Each arrival shows the body from its start, growing by 1 MiB: a 2.5 MiB body is shown
        // prefixes of 1, 2 and 2.5 MiB; an empty body, or a command without a watcher, is shown
        // nothing.
        for (size_t at = 0; request.watcher && at < body.size(); at += 1 << 20)
            request.watcher->arrived(std::string_view(body).substr(0, std::min(body.size(), at + (1 << 20))));
        // Answers are copied into the local vector; drain() then runs any queued background step
        // so its answer lands before the count is checked.
        router.dispatch(std::move(request), [&](rq::ipc_response r) { answers.push_back(r); });
        os.drain();
        EXPECT_EQ(answers.size(), 1u) << command;
        // With no answer a default response is returned so the test goes on after the failed
        // expectation.
        return answers.empty() ? rq::ipc_response{} : answers.front();
    }
};

TEST(IpcCommands, LaunchArgsAndGreet) {
    host h;
    // The arguments come back in the order given, flags included, as one JSON list.
    EXPECT_EQ(h.call("get_launch_args").body, R"(["/usr/bin/reelquill","--flag","/p/My Film.reelquill"])");
    auto greeting = h.call("greet", R"({"name":"Ana \"A\""})");
    EXPECT_EQ(greeting.status, 200);
    // The quotes in the name are escaped again in the answer's JSON string.
    EXPECT_EQ(greeting.body, R"("Hello, Ana \"A\"! You've been greeted from ReelQuill.")");
}

TEST(IpcCommands, BadCallsAreAnsweredWithErrors) {
    host h;
    // Each case expects a status and an exact message wrapped as {"error":"..."}.
    struct {
        const char* command;
        const char* body;
        int status;
        const char* error;
    } cases[] = {
        {"greet", "", 400, "missing string argument 'name'"},
        {"greet", R"({"name": 7})", 400, "argument 'name' must be a string"},
        {"greet", "{not json", 400, "arguments are not valid JSON"},
        {"greet", "[1]", 400, "arguments must be a JSON object"},
        {"no_such_command", "", 404, "unknown command 'no_such_command'"},
        {"read_file", "{}", 400, "missing string argument 'path'"},
        {"write_file", "bytes", 400, "missing query parameter 'path'"},
        {"open_dialog", R"({"filters": [{"name": "x"}]})", 400, "argument 'filters' must be a list of {name, extensions}"},
        {"open_dialog", R"({"multiple": "yes"})", 400, "argument 'multiple' must be true or false"},
        {"open_external", R"({"url": "file:///etc/passwd"})", 400, "only http, https, mailto and tel addresses are opened"},
        {"open_external", R"x({"url": "javascript:alert(1)"})x", 400, "only http, https, mailto and tel addresses are opened"},
    };
    for (const auto& c : cases) {
        auto answer = h.call(c.command, c.body);
        EXPECT_EQ(answer.status, c.status) << c.command << " " << c.body;
        EXPECT_EQ(answer.body, std::string(R"({"error":")") + c.error + "\"}") << c.command << " " << c.body;
    }
    // None of the refused calls, the file: and javascript: addresses included, reached the
    // platform's log.
    EXPECT_TRUE(h.os.calls.empty()) << "a rejected call must not reach the system";
}

TEST(IpcCommands, AppearanceTakesOnlyABoolean) {
    host h;
    // A null, a misspelled key and an empty body are all reported as missing; a string or a number
    // is reported as not a boolean.
    struct {
        const char* body;
        const char* error;
    } bad[] = {
        {"", "missing boolean argument 'dark'"},
        {R"({"dark": null})", "missing boolean argument 'dark'"},
        {R"({"theme": "dark"})", "missing boolean argument 'dark'"},
        {R"({"dark": "true"})", "argument 'dark' must be true or false"},
        {R"({"dark": 1})", "argument 'dark' must be true or false"},
        {R"(["dark"])", "arguments must be a JSON object"},
    };
    for (const auto& c : bad) {
        auto answer = h.call("set_appearance", c.body);
        EXPECT_EQ(answer.status, 400) << c.body;
        EXPECT_EQ(answer.body, std::string(R"({"error":")") + c.error + "\"}") << c.body;
    }
    EXPECT_TRUE(h.os.calls.empty()) << "a rejected call must not change the window";

    EXPECT_EQ(h.call("set_appearance", R"({"dark": true})").body, "null");
    EXPECT_EQ(h.call("set_appearance", R"({"dark": false})").body, "null");
    // Only the two accepted calls reached the window, in order.
    EXPECT_EQ(h.os.calls, (std::vector<std::string>{"appearance dark", "appearance light"}));
}

TEST(IpcCommands, HandlerThatThrowsIsAnsweredOnce) {
    rq::ipc_router router;
    // Answers first and then throws: the router must not send a second answer.
    router.add("boom", [](rq::ipc_request&, rq::ipc_responder respond) {
        respond(rq::ipc_response::null());
        throw std::runtime_error("late failure");
    });
    // Throws without answering: the router answers 500 with the exception's message after
    // "internal error: ".
    router.add("bang", [](rq::ipc_request&, rq::ipc_responder) { throw std::runtime_error("bad"); });
    std::vector<rq::ipc_response> answers;
    // The router is used directly, with no platform, since neither handler queues background work;
    // both answers come back during dispatch.
    router.dispatch({"boom", {}, ""}, [&](rq::ipc_response r) { answers.push_back(r); });
    router.dispatch({"bang", {}, ""}, [&](rq::ipc_response r) { answers.push_back(r); });
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].status, 200);
    EXPECT_EQ(answers[1].status, 500);
    EXPECT_EQ(answers[1].body, R"({"error":"internal error: bad"})");
}

TEST(IpcCommands, Dialogs) {
    host h;
    // Two lists and a cancel for the three open calls; the second asks for one file and gets the
    // first path of its list.
    h.os.open_answers = {std::vector<std::string>{"/a.png", "/b.png"}, std::vector<std::string>{"/a.png", "/b.png"},
                         std::nullopt};
    h.os.save_answers = {std::string("/out/script.pdf"), std::nullopt};
    const char* images = R"({"filters":[{"name":"Images","extensions":["png","jpg"]}])";

    EXPECT_EQ(h.call("open_dialog", std::string(images) + R"(,"multiple":true})").body, R"(["/a.png","/b.png"])");
    EXPECT_EQ(h.call("open_dialog", std::string(images) + "}").body, R"("/a.png")");
    // With no filters and no multiple, the call is logged as plain "open one" and the cancel
    // answers null.
    EXPECT_EQ(h.call("open_dialog", "{}").body, "null");
    EXPECT_EQ(h.call("save_dialog", R"({"defaultPath":"script.pdf"})").body, R"("/out/script.pdf")");
    // Without defaultPath the proposed name is empty, logged as "save " with a trailing space.
    EXPECT_EQ(h.call("save_dialog", "{}").body, "null");
    EXPECT_EQ(h.os.calls, (std::vector<std::string>{"open many Images:png,jpg,", "open one Images:png,jpg,",
                                                    "open one", "save script.pdf", "save "}));
}

TEST(IpcCommands, MessageConfirmLinksAndWindow) {
    host h;
    EXPECT_EQ(h.call("message", R"({"text":"Failed to save file: x"})").body, "null");
    h.os.confirm_answer = true;
    EXPECT_EQ(h.call("confirm", R"({"text":"Delete this character?"})").body, "true");
    h.os.confirm_answer = false;
    EXPECT_EQ(h.call("confirm", R"({"text":"Delete?"})").body, "false");
    // Scheme matching ignores case, as the HTTP: address shows.
    for (const char* url : {"https://example.com/a?b=c", "HTTP://x.org", "mailto:a@b.c", "tel:+123"})
        EXPECT_EQ(h.call("open_external", std::string(R"({"url":")") + url + "\"}").status, 200) << url;
    for (const char* command : {"window_start_move", "window_toggle_maximize", "window_minimize", "window_close",
                                "show_about"})
        EXPECT_EQ(h.call(command).body, "null");
    EXPECT_EQ(h.os.calls,
              (std::vector<std::string>{"message Failed to save file: x", "confirm Delete this character?",
                                        "confirm Delete?", "open https://example.com/a?b=c", "open HTTP://x.org",
                                        "open mailto:a@b.c", "open tel:+123", "move", "maximize", "minimize", "close",
                                        "about"}));
}

TEST(IpcCommands, FilesRoundTripOffTheCallingThread) {
    host h;
    temp_folder dir;
    // A name with a space, '#' and '?' checks that such characters survive both as a query value
    // and inside the JSON argument.
    const std::string path = dir.file("a b#?.bin");
    // Seven bytes including a zero and bytes that are not valid UTF-8, so binary content must pass
    // unaltered.
    const std::string bytes("\0\xff\r\n\x80 ok", 7);

    std::vector<rq::ipc_response> answers;
    // Dispatched directly rather than through call() so the test can look before draining.
    h.router.dispatch({"write_file", {{"path", path}}, bytes}, [&](rq::ipc_response r) { answers.push_back(r); });
    EXPECT_TRUE(answers.empty()) << "file work must not answer before the background step ran";
    h.os.drain();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].body, "null");

    auto read = h.call("read_file", R"({"path":")" + path + "\"}");
    EXPECT_EQ(read.content_type, "application/octet-stream");
    EXPECT_EQ(read.body, bytes);

    // Overwrites the same file with UTF-8 text, which read_text_file labels as UTF-8 text.
    h.call("write_text_file", "Ünïcödé ✓", {{"path", path}});
    auto text = h.call("read_text_file", R"({"path":")" + path + "\"}");
    EXPECT_EQ(text.content_type, "text/plain; charset=utf-8");
    EXPECT_EQ(text.body, "Ünïcödé ✓");

    auto missing = h.call("read_file", R"({"path":")" + dir.file("gone") + "\"}");
    EXPECT_EQ(missing.status, 500);
    // The error quotes the path, then the system's reason in lowercase.
    EXPECT_EQ(missing.body, R"({"error":"cannot open ')" + dir.file("gone") + R"(': no such file or directory"})");
}

TEST(IpcCommands, DownloadProposesTheNameAndWritesExactBytes) {
    host h;
    temp_folder dir;
    // One save target, then a cancel; the cancelled download answers null and logs no delivery.
    h.os.save_answers = {dir.file("saved.pdf"), std::nullopt};
    const std::string bytes("%PDF-1.4\0\x01\x02", 11);

    auto delivered = h.call("download", bytes, {{"name", "Call sheet.pdf"}});
    EXPECT_EQ(delivered.body, "\"" + dir.file("saved.pdf") + "\"");
    EXPECT_EQ(temp_folder::contents(dir.file("saved.pdf")), bytes);
    EXPECT_EQ(h.call("download", bytes, {{"name", "again.pdf"}}).body, "null");
    EXPECT_EQ(h.os.calls, (std::vector<std::string>{"save Call sheet.pdf", "delivered " + dir.file("saved.pdf"),
                                                    "save again.pdf"}));
}

}  // namespace

namespace {

TEST(IpcCommands, ProjectFilesArePackedAndUnpackedInTheHost) {
    host h;
    temp_folder dir;
    const std::string path = dir.file("Night Train.reelquill");
    const std::string json = R"({"version":2,"metadata":{"title":"Night Train ✓"}})";

    // save_project takes the JSON text and writes an archive, which the core's reader turns back
    // into the same text.
    EXPECT_EQ(h.call("save_project", json, {{"path", path}}).body, "null");
    auto archive = rq::core::read_project_archive(temp_folder::contents(path));
    ASSERT_TRUE(archive) << archive.error();
    EXPECT_EQ(archive.value(), json);

    // open_project answers the archive's JSON text with a JSON content type.
    auto opened = h.call("open_project", R"({"path":")" + path + "\"}");
    EXPECT_EQ(opened.content_type, "application/json; charset=utf-8");
    EXPECT_EQ(opened.body, json);

    // An older plain-JSON file comes back as its text, without its byte-order mark; a broken archive is
    // refused with the archive's reason (the core's project reader decides, as for the exporter).
    temp_folder::put(dir.file("old.reelquill"), "\xEF\xBB\xBF" R"({"content":"<p>INT. ROOM</p>"})");
    auto text = h.call("open_project", R"({"path":")" + dir.file("old.reelquill") + "\"}");
    EXPECT_EQ(text.content_type, "text/plain; charset=utf-8");
    EXPECT_EQ(text.body, R"({"content":"<p>INT. ROOM</p>"})");
    // The first 30 bytes of a real archive make the broken file.
    temp_folder::put(dir.file("broken.reelquill"), temp_folder::contents(path).substr(0, 30));
    auto broken = h.call("open_project", R"({"path":")" + dir.file("broken.reelquill") + "\"}");
    EXPECT_EQ(broken.status, 500);
    // The archive reader's reason follows "damaged archive: " unchanged.
    EXPECT_EQ(broken.body, R"({"error":"damaged archive: not a zip archive"})");

    // A large text starts deflating in pieces while it arrives; the file holds it whole.
    std::string large = R"({"version":2,"moodboard":[")";
    // Builds a text of more than 9 MiB plus 777 bytes, so call() shows it in ten prefixes, the
    // last ending part-way through a 1 MiB piece.
    for (unsigned i = 0; large.size() < (9u << 20) + 777; ++i) large += "Été " + std::to_string(i * 2654435761u);
    large += "\"]}";
    EXPECT_EQ(h.call("save_project", large, {{"path", path}}).body, "null");
    auto packed = rq::core::read_project_archive(temp_folder::contents(path));
    ASSERT_TRUE(packed) << packed.error();
    // EXPECT_TRUE on == keeps a mismatch from printing both multi-megabyte texts.
    EXPECT_TRUE(packed.value() == large);

    // A missing file and a missing folder fail at the disk (500); a missing path query is a bad
    // call (400).
    EXPECT_EQ(h.call("open_project", R"({"path":")" + dir.file("gone.reelquill") + "\"}").status, 500);
    EXPECT_EQ(h.call("save_project", json, {{"path", dir.file("no/folder.reelquill")}}).status, 500);
    EXPECT_EQ(h.call("save_project", json).status, 400);
}

// With "check", the text is answered before its record is checked, and project_check gives the outcome, once,
// whether it is asked before the check ends or after.
TEST(IpcCommands, AnOpenedFileIsCheckedWhileItsTextTravels) {
    host h;
    temp_folder dir;
    const std::string good = R"({"version":2,"metadata":{"title":"Night Train"}})";
    // 600 opening and 600 closing brackets nest past the 512-level limit the expected error names.
    std::string deep(600, '[');
    deep += std::string(600, ']');
    struct {
        const char* name;
        std::string json;
        int verdict;
        const char* error;
    } cases[] = {
        {"good.reelquill", good, 200, nullptr},
        {"array.reelquill", "[1]", 500, "the file does not hold a ReelQuill project"},
        {"deep.reelquill", R"({"version":2,"x":)" + deep + "}", 500,
         "the project file is nested too deeply to open (more than 512 levels)"},
        {"text.reelquill", "not json", 500, "the file is neither a ReelQuill project archive nor JSON text"},
    };
    // n numbers the check ids and, by its parity, picks when project_check is asked.
    int n = 0;
    for (const auto& c : cases) {
        const std::string path = dir.file(c.name);
        ASSERT_EQ(h.call("save_project", c.json, {{"path", path}}).status, 200) << c.name;
        const std::string id = "check-" + std::to_string(++n);
        std::vector<rq::ipc_response> opened, checked;
        h.router.dispatch({"open_project", {}, R"({"path":")" + path + R"(","check":")" + id + "\"}"},
                          [&](rq::ipc_response r) { opened.push_back(r); });
        // The read and inflate alone: the text is answered, its check is queued behind it.
        ASSERT_EQ(h.os.background.size(), 1u);
        // Only the load is run by hand; clearing the queue first keeps drain() from running it
        // again, while the check it queues lands in the emptied queue.
        auto load = std::move(h.os.background.front());
        h.os.background.clear();
        load();
        ASSERT_EQ(opened.size(), 1u) << c.name;
        EXPECT_EQ(opened[0].status, 200) << c.name;
        EXPECT_EQ(opened[0].body, c.json) << c.name;
        // Asked while the check runs (odd cases) or after it ended (even ones).
        const bool early = n % 2 == 1;
        if (!early) h.os.drain();
        h.router.dispatch({"project_check", {}, R"({"id":")" + id + "\"}"}, [&](rq::ipc_response r) { checked.push_back(r); });
        // Asked early, the answer waits until the check finishes, so nothing has come back yet.
        if (early) EXPECT_TRUE(checked.empty()) << c.name;
        h.os.drain();
        ASSERT_EQ(checked.size(), 1u) << c.name;
        EXPECT_EQ(checked[0].status, c.verdict) << c.name;
        if (c.error) EXPECT_EQ(checked[0].body, rq::ipc_response::error(500, c.error).body) << c.name;
        // Given once.
        EXPECT_EQ(h.call("project_check", R"({"id":")" + id + "\"}").status, 404) << c.name;
    }
    // A file that cannot be read is refused by the open itself, and leaves no check behind.
    auto gone = h.call("open_project", R"({"path":")" + dir.file("gone.reelquill") + R"(","check":"gone"})");
    EXPECT_EQ(gone.status, 500);
    EXPECT_EQ(h.call("project_check", R"({"id":"gone"})").status, 404);
    // An empty check id is a bad call.
    EXPECT_EQ(h.call("open_project", R"({"path":"x","check":""})").status, 400);
}

TEST(IpcCommands, ExportsAreWrittenOffTheMainThreadFromOnePayload) {
    host h;
    temp_folder dir;
    const std::string payload = R"({"title":"Night Train","options":{"includeTitlePage":true,"includeCharacters":true},
        "document":{"type":"doc","content":[{"type":"character","content":[{"type":"text","text":"ANNA"}]}]},
        "characters":[{"name":"Anna","photoDataUrl":"data:image/png;base64,bm9wZQ=="}]})";

    auto pdf = h.call("export_pdf", payload, {{"path", dir.file("film.pdf")}});
    EXPECT_EQ(pdf.status, 200);
    // A picture that cannot be added becomes a warning while the PDF is still written.
    EXPECT_EQ(pdf.body, R"({"pages":3,"warnings":["Failed to add image: not a JPEG, PNG or WebP picture"]})");
    EXPECT_EQ(temp_folder::contents(dir.file("film.pdf")).substr(0, 8), "%PDF-1.4");

    EXPECT_EQ(h.call("export_txt", payload, {{"path", dir.file("film.txt")}}).body, "null");
    // The cue sits after ten spaces, and a dashed line and the credit close the file.
    EXPECT_EQ(temp_folder::contents(dir.file("film.txt")),
              "          ANNA\n\n----------------------------------------\nCreated with ReelQuill\n");

    // Each failure expects the same body that ipc_response::error builds for its status and
    // message.
    struct {
        const char* command;
        std::string body;
        std::map<std::string, std::string> query;
        int status;
        std::string error;
    } failures[] = {
        {"export_pdf", payload, {}, 400, "missing query parameter 'path'"},
        {"export_txt", payload, {{"path", ""}}, 400, "missing query parameter 'path'"},
        {"export_pdf", "{", {{"path", dir.file("x.pdf")}}, 400, "the export payload is not valid JSON"},
        {"export_txt", R"({"options":{"includeScript":"no"}})", {{"path", dir.file("x.txt")}}, 400,
         "\"options.includeScript\" must be true or false"},
        {"export_pdf", payload, {{"path", dir.file("no/folder.pdf")}}, 500,
         "cannot write '" + dir.file("no/folder.pdf") + "': no such file or directory"},
    };
    for (const auto& f : failures) {
        auto answer = h.call(f.command, f.body, f.query);
        EXPECT_EQ(answer.status, f.status) << f.command << " " << f.body;
        EXPECT_EQ(answer.body, rq::ipc_response::error(f.status, f.error).body) << f.command << " " << f.body;
    }
    // The payload refused as invalid JSON leaves no file behind.
    EXPECT_FALSE(std::filesystem::exists(dir.file("x.pdf")));
}

TEST(IpcCommands, ScriptsComeInAndGoOutAsFountainAndFdx) {
    host h;
    temp_folder dir;
    const std::string fountain = "Title: Night Train\nAuthor: Ann\n\nINT. CARRIAGE - NIGHT\n\nANNA\nTickets, please.\n";
    temp_folder::put(dir.file("Night Train.Fountain"), fountain);
    // The expected import comes from the core's own fountain reader, so only the command's
    // wrapping is under test.
    const auto read = rq::core::read_fountain(fountain);
    ASSERT_TRUE(read) << read.error();

    auto imported = h.call("import_script", R"({"path":")" + dir.file("Night Train.Fountain") + "\"}");
    EXPECT_EQ(imported.status, 200) << imported.body;
    // The capitalised extension is accepted, and the name is the file name without it, space kept.
    EXPECT_EQ(imported.body, R"({"name":"Night Train","document":)" + rq::core::to_stored_json(read.value().document) +
                                 R"(,"titlePage":{"title":"Night Train","author":"Ann"}})");

    // The payload's title-page fields, the new ones included, reach both formats.
    const std::string payload = R"({"title":"Night Train","credit":"Written by","author":"Ann","source":"A story",
        "draftDate":"May","contact":"ann@example.org","copyright":"(c) Ann","titleNotes":"First draft",
        "document":{"type":"doc","content":[{"type":"sceneHeading","content":[{"type":"text","text":"INT. CARRIAGE - NIGHT"}]}]}})";
    rq::core::interchange_script expected;
    // Positional braces fill the eight title-page fields in the order the interchange type
    // declares them.
    expected.title = {"Night Train", "Written by", "Ann", "A story", "May", "ann@example.org", "(c) Ann", "First draft"};
    expected.document.blocks = {{.type = "sceneHeading", .text = "INT. CARRIAGE - NIGHT"}};
    EXPECT_EQ(h.call("export_fountain", payload, {{"path", dir.file("out.fountain")}}).body, "null");
    EXPECT_EQ(temp_folder::contents(dir.file("out.fountain")), rq::core::write_fountain(expected));
    EXPECT_EQ(h.call("export_fdx", payload, {{"path", dir.file("out.fdx")}}).body, "null");
    EXPECT_EQ(temp_folder::contents(dir.file("out.fdx")), rq::core::write_fdx(expected));

    temp_folder::put(dir.file("broken.fdx"), "<FinalDraft DocumentType=\"Script\">\n<Content>\n</FinalDraft>\n");
    auto broken = h.call("import_script", R"({"path":")" + dir.file("broken.fdx") + "\"}");
    EXPECT_EQ(broken.status, 500);
    EXPECT_TRUE(broken.body.starts_with(R"({"error":"cannot read ')" + dir.file("broken.fdx") + "': line 3: "))
        << broken.body;
    EXPECT_EQ(h.call("import_script", R"({"path":")" + dir.file("gone.fdx") + "\"}").body,
              rq::ipc_response::error(500, "cannot open '" + dir.file("gone.fdx") + "': no such file or directory").body);
    // A path that does not exist is refused with 400, not 500, so the extension is checked before
    // any file is opened.
    EXPECT_EQ(h.call("import_script", R"({"path":"/a/notes.txt"})").body,
              rq::ipc_response::error(400, "'/a/notes.txt' is not a .fountain or .fdx file").body);
    EXPECT_EQ(h.call("import_script", "{}").status, 400);
    EXPECT_EQ(h.call("export_fdx", payload).status, 400);
}

TEST(IpcCommands, StandardPagesAreCountedAndWrittenAsText) {
    host h;
    temp_folder dir;
    // Sixty short actions fill more than one page (a line and a blank each).
    std::string blocks;
    for (int i = 0; i < 60; ++i)
        blocks += std::string(i ? "," : "") + R"({"type":"action","content":[{"type":"text","text":"Beat )" +
                  std::to_string(i) + R"(."}]})";
    // The cue comes first, so the actions are blocks 1 to 60 and "Beat 26." is block 27.
    const std::string document = R"({"type":"doc","content":[{"type":"character","content":[{"type":"text","text":"ana"}]},)" +
                                 blocks + "]}";
    const std::string payload = R"({"pageLayout":"standard","paperSize":"a4","document":)" + document + "}";

    auto pages = h.call("layout_pages", payload);
    EXPECT_EQ(pages.status, 200);
    // Each page start names its block, the character offset within it and the line's text, the cue
    // shown upper-cased.
    EXPECT_EQ(pages.body, R"({"pages":3,"firstLines":[{"block":0,"offset":0,"text":"ANA"},)"
                          R"({"block":27,"offset":0,"text":"Beat 26."},{"block":54,"offset":0,"text":"Beat 53."}]})");
    // A null document still lays out as one page whose first line is null.
    EXPECT_EQ(h.call("layout_pages", R"({"document":null})").body, R"({"pages":1,"firstLines":[null]})");

    EXPECT_EQ(h.call("export_txt", payload, {{"path", dir.file("film.txt")}}).body, "null");
    const std::string text = temp_folder::contents(dir.file("film.txt"));
    // Two form feeds separate the three pages.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 2);
    EXPECT_NE(text.find("\n" + std::string(37, ' ') + "ANA\n"), std::string::npos);  // the cue at 3.7 in
    EXPECT_NE(text.find("\f\n\n" + std::string(73, ' ') + "2.\n"), std::string::npos);  // ends at 7.5 in

    // The last case has text after the JSON, which is refused as invalid JSON.
    struct {
        std::string body;
        std::string error;
    } failures[] = {
        {"", "the export payload is not valid JSON"},
        {"[]", "the export payload must be a JSON object"},
        {R"({"pageLayout":"standard","paperSize":4})", "\"paperSize\" must be a string"},
        {R"({"sceneNumbers":"yes"})", "\"sceneNumbers\" must be true or false"},
        {R"({"document":{"type":"doc","content":[1]}} trailing)", "the export payload is not valid JSON"},
    };
    for (const auto& f : failures) {
        auto answer = h.call("layout_pages", f.body);
        EXPECT_EQ(answer.status, 400) << f.body;
        EXPECT_EQ(answer.body, rq::ipc_response::error(400, f.error).body) << f.body;
    }
}

TEST(IpcCommands, SceneModelAndReports) {
    host h;
    temp_folder dir;
    // One scene: a heading, an action that mentions prop p1, and a cue with an extension before
    // its dialogue.
    const std::string payload =
        R"({"title":"Film","pageLayout":"standard","document":{"type":"doc","content":[)"
        R"({"type":"sceneHeading","content":[{"type":"text","text":"INT. DINER - NIGHT"}]},)"
        R"({"type":"action","content":[{"type":"mention","attrs":{"id":"p1","label":"Key"}}]},)"
        R"j({"type":"character","content":[{"type":"text","text":"ana (V.O.)"}]},)j"
        R"({"type":"dialogue","content":[{"type":"text","text":"Hi there."}]}]},)"
        R"("characters":[{"id":"c1","name":"Ana","photoDataUrl":""}],"props":[{"id":"p1","name":"Key"}],)"
        R"("locations":[{"id":"l1","name":"Diner"}]})";
    auto model = h.call("scene_model", payload);
    EXPECT_EQ(model.status, 200);
    // The cue "ana (V.O.)" counts for character c1 as ANA, its extension dropped; the diner
    // heading matches location l1.
    EXPECT_EQ(model.body,
              R"({"pages":1,"scenes":[{"block":0,"number":"1","heading":"INT. DINER - NIGHT","place":"INT",)"
              R"("location":"DINER","time":"NIGHT","locationId":"l1","page":1,"eighths":1,)"
              R"("cast":[{"name":"ANA","id":"c1","cues":1,"words":2}],"characters":[],"props":["p1"],"locations":[]}]})");
    // A payload that is not an object is a bad call.
    EXPECT_EQ(h.call("scene_model", "[]").status, 400);

    EXPECT_EQ(h.call("export_report", payload, {{"path", dir.file("props.csv")}, {"kind", "props"}, {"format", "csv"}}).body,
              R"({"warnings":[]})");
    // CSV rows end in CR LF, and the mention's label names the prop.
    EXPECT_EQ(temp_folder::contents(dir.file("props.csv")),
              "Scene,Heading,Page,Length,Props\r\n1,INT. DINER - NIGHT,1,1/8,Key\r\n");
    EXPECT_EQ(h.call("export_report", payload, {{"path", dir.file("cast.pdf")}, {"kind", "cast"}, {"format", "pdf"}}).body,
              R"({"warnings":[]})");
    EXPECT_TRUE(temp_folder::contents(dir.file("cast.pdf")).starts_with("%PDF-"));
    // A missing path, an unknown kind and an unknown format are each refused with 400.
    for (auto query : {std::map<std::string, std::string>{{"kind", "cast"}, {"format", "csv"}},
                       std::map<std::string, std::string>{{"path", dir.file("x")}, {"kind", "budget"}, {"format", "csv"}},
                       std::map<std::string, std::string>{{"path", dir.file("x")}, {"kind", "cast"}, {"format", "xls"}}})
        EXPECT_EQ(h.call("export_report", payload, query).status, 400);

    // The table the page shows is the one the CSV holds.
    EXPECT_EQ(h.call("report_table", payload, {{"kind", "props"}}).body,
              "{\"title\":\"Props by scene \u2013 Film\",\"columns\":[\"Scene\",\"Heading\",\"Page\",\"Length\",\"Props\"],"
              "\"rows\":[[\"1\",\"INT. DINER - NIGHT\",\"1\",\"1/8\",\"Key\"]]}");
    EXPECT_EQ(h.call("report_table", payload, {{"kind", "budget"}}).status, 400);
    // kind is required, and a broken payload is refused even with a valid kind.
    EXPECT_EQ(h.call("report_table", payload).status, 400);
    EXPECT_EQ(h.call("report_table", "{", {{"kind", "cast"}}).status, 400);
}

}  // namespace
