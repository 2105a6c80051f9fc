#pragma once
// What the commands need from the operating system. The GTK backend implements it; test builds
// wrap it with a scripted provider that answers dialogs from a file.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "result.hpp"

namespace rq {

struct file_filter {
    std::string name;
    std::vector<std::string> extensions;  // without the dot
};

class platform {
public:
    virtual ~platform() = default;

    // Empty optional when cancelled.
    using paths_callback = std::function<void(std::optional<std::vector<std::string>>)>;
    using path_callback = std::function<void(std::optional<std::string>)>;

    virtual void open_dialog(const std::vector<file_filter>& filters, bool multiple, paths_callback done) = 0;
    virtual void save_dialog(const std::vector<file_filter>& filters, const std::string& default_name,
                             path_callback done) = 0;
    // Shown modal for the user; nobody waits for it.
    virtual void message(const std::string& text) = 0;
    virtual void confirm(const std::string& text, std::function<void(bool)> done) = 0;
    virtual void open_uri(const std::string& uri, std::function<void(result<unit>)> done) = 0;
    // Whether closing the window now would lose unsaved changes; closing then asks first.
    virtual void set_unsaved_changes(bool unsaved) { (void)unsaved; }
    // The interface's theme, so the window around the page (backdrop, title bar) matches it.
    virtual void set_appearance(bool dark) { (void)dark; }
    // Notes where a download was delivered (test builds log it).
    virtual void download_delivered(const std::string& path) { (void)path; }
    // The local files of the latest drag that reached the window; the page learns only that files
    // were dropped, not where they are.
    virtual std::vector<std::string> dropped_files() { return {}; }
    // The per-user folder for application data (on Linux $XDG_DATA_HOME); empty where there is none.
    virtual std::string user_data_dir() { return {}; }

    virtual void window_start_move() = 0;
    virtual void window_toggle_maximize() = 0;
    virtual void window_minimize() = 0;
    virtual void window_close() = 0;
    virtual void show_about() = 0;

    // Runs `work` on a worker thread, then `done` on the main thread.
    virtual void run_in_background(std::function<void()> work, std::function<void()> done) = 0;
};

}  // namespace rq
