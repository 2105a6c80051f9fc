/*
 * Answers the host's dialogs from a script for test builds: a platform wrapper around the real
 * platform fills queues of open, save, drop and confirm answers from the JSON file named by
 * REELQUILL_TEST_DIALOGS and hands them out one per call, in order. Each dialog, message, external
 * link, appearance change, download and window operation is appended as one JSON line to the file
 * named by REELQUILL_TEST_LOG. Unsaved-change state, the user data folder, background work, real
 * drops and window operations other than the About box go on to the real platform. `load` has to
 * fill the queues before the page asks for its first dialog.
 */
#include "test_provider.hpp"

#include <simdjson.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <iostream>

#include "file_service.hpp"
#include "../json.hpp"

namespace rq {
namespace {

// One scripted answer of an open or save dialog: null (cancel), a path, or a list of paths.
using scripted_answer = std::optional<std::vector<std::string>>;

class scripted_platform : public platform {
public:
    scripted_platform(platform& real, std::string log_path) : m_real(real), m_log_path(std::move(log_path)) {}

    // Reports a read or parse failure on standard error and returns false; a missing or non-array
    // key leaves its queue empty.
    bool load(const std::string& script_path) {
        auto text = read_file(script_path);
        if (!text) return complain(text.error());
        simdjson::dom::parser parser;
        simdjson::padded_string padded(text.value());
        simdjson::dom::object root;
        if (parser.parse(padded).get_object().get(root) != simdjson::SUCCESS) return complain("not a JSON object");
        // Answers are appended, so each queue keeps the file's order and is used front first.
        for (auto [key, queue] : {std::pair{"open", &m_open}, std::pair{"save", &m_save}, std::pair{"drop", &m_drop}}) {
            simdjson::dom::array list;
            if (root.at_key(key).get_array().get(list) != simdjson::SUCCESS) continue;
            for (simdjson::dom::element item : list) queue->push_back(to_answer(item));
        }
        simdjson::dom::array confirms;
        // A confirm answer is true only when the item is the boolean true; a string or number
        // counts as false.
        if (root.at_key("confirm").get_array().get(confirms) == simdjson::SUCCESS)
            for (simdjson::dom::element item : confirms) m_confirm.push_back(item.is_bool() && bool(item.get_bool()));
        return true;
    }

    void open_dialog(const std::vector<file_filter>& filters, bool multiple, paths_callback done) override {
        log("{\"kind\":\"open_dialog\",\"filters\":" + filters_json(filters) + ",\"multiple\":" +
            (multiple ? "true" : "false") + "}");
        scripted_answer answer = next(m_open);
        // A single-file dialog takes only the first path, e.g. a scripted ["a.fountain","b.fdx"]
        // yields ["a.fountain"].
        if (answer && !multiple && answer->size() > 1) answer->resize(1);
        done(std::move(answer));
    }

    void save_dialog(const std::vector<file_filter>& filters, const std::string& default_name,
                     path_callback done) override {
        log("{\"kind\":\"save_dialog\",\"filters\":" + filters_json(filters) +
            ",\"defaultPath\":" + json::quote(default_name) + "}");
        scripted_answer answer = next(m_save);
        // Null, a missing answer and an empty list all cancel; a list gives its first path.
        if (!answer || answer->empty()) return done(std::nullopt);
        done(answer->front());
    }

    void message(const std::string& text) override { log("{\"kind\":\"message\",\"text\":" + json::quote(text) + "}"); }

    void confirm(const std::string& text, std::function<void(bool)> done) override {
        // Once the confirm answers run out, every confirm is answered false.
        bool answer = !m_confirm.empty() && m_confirm.front();
        if (!m_confirm.empty()) m_confirm.pop_front();
        log("{\"kind\":\"confirm\",\"text\":" + json::quote(text) + ",\"answer\":" + (answer ? "true" : "false") + "}");
        done(answer);
    }

    // No program is started; the call is reported as succeeded so the page goes on.
    void open_uri(const std::string& uri, std::function<void(result<unit>)> done) override {
        log("{\"kind\":\"open_external\",\"url\":" + json::quote(uri) + "}");
        done(unit{});
    }

    void set_unsaved_changes(bool unsaved) override { m_real.set_unsaved_changes(unsaved); }
    std::string user_data_dir() override { return m_real.user_data_dir(); }

    void set_appearance(bool dark) override {
        log(std::string("{\"kind\":\"appearance\",\"dark\":") + (dark ? "true" : "false") + "}");
        m_real.set_appearance(dark);
    }

    // A scripted drop stands for a drag from another program, which WebDriver cannot make.
    std::vector<std::string> dropped_files() override {
        // A real drag is used only when no scripted drop is left; a null scripted drop gives no
        // files.
        if (m_drop.empty()) return m_real.dropped_files();
        scripted_answer answer = next(m_drop);
        return answer ? *answer : std::vector<std::string>{};
    }

    void download_delivered(const std::string& path) override {
        log("{\"kind\":\"download\",\"path\":" + json::quote(path) + "}");
    }

    void window_start_move() override { window_operation("start_move", &platform::window_start_move); }
    void window_toggle_maximize() override { window_operation("toggle_maximize", &platform::window_toggle_maximize); }
    void window_minimize() override { window_operation("minimize", &platform::window_minimize); }
    void window_close() override { window_operation("close", &platform::window_close); }
    void show_about() override { window_operation("about", &platform::show_about); }

    void run_in_background(std::function<void()> work, std::function<void()> done) override {
        m_real.run_in_background(std::move(work), std::move(done));
    }

private:
    static bool complain(const std::string& why) {
        std::cerr << "reelquill: cannot use REELQUILL_TEST_DIALOGS: " << why << "\n";
        return false;
    }

    // A string becomes a one-path list and an array keeps only its strings, e.g. [1,"x"] gives
    // ["x"]; anything else, null included, means cancel.
    static scripted_answer to_answer(simdjson::dom::element item) {
        std::string_view text;
        if (item.get_string().get(text) == simdjson::SUCCESS) return std::vector<std::string>{std::string(text)};
        simdjson::dom::array list;
        if (item.get_array().get(list) != simdjson::SUCCESS) return std::nullopt;
        std::vector<std::string> paths;
        for (simdjson::dom::element path : list)
            if (path.get_string().get(text) == simdjson::SUCCESS) paths.emplace_back(text);
        return paths;
    }

    static scripted_answer next(std::deque<scripted_answer>& queue) {
        if (queue.empty()) return std::nullopt;  // an unscripted dialog counts as cancelled
        scripted_answer answer = std::move(queue.front());
        queue.pop_front();
        return answer;
    }

    // Gives a JSON array with one object per filter holding its name and extensions, "[]" for no
    // filters.
    static std::string filters_json(const std::vector<file_filter>& filters) {
        std::string out = "[";
        for (size_t i = 0; i < filters.size(); ++i) {
            if (i) out += ",";
            out += "{\"name\":" + json::quote(filters[i].name) +
                   ",\"extensions\":" + json::string_array(filters[i].extensions) + "}";
        }
        return out + "]";
    }

    void window_operation(const char* name, void (platform::*operation)()) {
        log(std::string("{\"kind\":\"window\",\"operation\":\"") + name + "\"}");
        // The About box is only logged, never shown; the other operations also act on the real
        // window.
        if (std::string(name) != "about") (m_real.*operation)();
    }

    // The file is opened in append mode and closed again for each line, so every line is written
    // out before the next call. An empty path turns logging off, and a file that fails to open
    // loses that line.
    void log(const std::string& line) {
        if (m_log_path.empty()) return;
        if (FILE* file = std::fopen(m_log_path.c_str(), "a")) {
            std::fprintf(file, "%s\n", line.c_str());
            std::fclose(file);
        }
    }

    platform& m_real;
    std::string m_log_path;
    std::deque<scripted_answer> m_open, m_save, m_drop;
    std::deque<bool> m_confirm;
};

}  // namespace

std::unique_ptr<platform> make_scripted_platform(platform& real) {
    const char* script = std::getenv("REELQUILL_TEST_DIALOGS");
    // Without a script the caller keeps the real platform.
    if (!script || !*script) return nullptr;
    // An unset log path becomes empty, which turns logging off.
    const char* log_path = std::getenv("REELQUILL_TEST_LOG");
    auto scripted = std::make_unique<scripted_platform>(real, log_path ? log_path : "");
    scripted->load(script);
    return scripted;
}

}  // namespace rq
