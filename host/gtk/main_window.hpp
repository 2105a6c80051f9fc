#pragma once
// The one main window: a GTK window whose content is the web view showing the embedded interface.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <vector>

#include "../ipc_router.hpp"
#include "gtk_platform.hpp"

namespace rq {

struct main_window_options {
    std::vector<std::string> launch_args;
    GtkApplication* application = nullptr;  // the window keeps it running
};

// Made in two steps: the page starts loading first (its web process starts while the application registers on
// the session bus), then the window around it is made and shown once the command line is known.
class main_window {
public:
    // Starts the page. `automation` (test builds) lets WebDriver sessions drive it.
    explicit main_window(bool automation);
    ~main_window();
    main_window(const main_window&) = delete;
    main_window& operator=(const main_window&) = delete;

    // Makes the window around the page, with the host's commands for this start's arguments, and shows it. Once.
    void show(main_window_options options);
    gboolean ask_before_closing();
    // Files a later start of the application passed on: the page is told, takes them with
    // `handed_files` and opens them as it opens a dropped file; the window comes to the front.
    void open_handed_files(std::vector<std::string> paths);

private:
    void create_window();
    void create_web_view();
    void connect_page_signals();
    void connect_window_signals();
    void connect_downloads();

    main_window_options m_options;
    bool m_automation = false;
    GtkWindow* m_window = nullptr;
    WebKitWebContext* m_context = nullptr;
    WebKitWebView* m_view = nullptr;
    std::unique_ptr<gtk_platform> m_gtk;
    std::unique_ptr<platform> m_scripted;  // test builds: dialogs answered from a file
    platform* m_os = nullptr;
    ipc_router m_router;
    bool m_first_frame_probe = false;
    bool m_close_confirmed = false;  // test builds: start-up benchmark
    std::vector<std::string> m_handed_files;
};

}  // namespace rq
