#pragma once
// The platform services on GTK 3: native dialogs, message boxes, link launching, window operations.

#include <gtk/gtk.h>

#include <utility>

#include "../platform.hpp"

namespace rq {

class gtk_platform : public platform {
public:
    explicit gtk_platform(GtkWindow* window) : m_window(window) {}

    void open_dialog(const std::vector<file_filter>& filters, bool multiple, paths_callback done) override;
    void save_dialog(const std::vector<file_filter>& filters, const std::string& default_name,
                     path_callback done) override;
    void message(const std::string& text) override;
    void confirm(const std::string& text, std::function<void(bool)> done) override;
    void open_uri(const std::string& uri, std::function<void(result<unit>)> done) override;

    void window_start_move() override;
    void window_toggle_maximize() override;
    void window_minimize() override;
    void window_close() override;
    void show_about() override;
    void set_unsaved_changes(bool unsaved) override { m_unsaved = unsaved; }
    bool unsaved_changes() const { return m_unsaved; }
    void set_appearance(bool dark) override;
    // Taken once, so a later drag of something else never reopens these.
    std::vector<std::string> dropped_files() override { return std::exchange(m_dragged_files, {}); }
    std::string user_data_dir() override { return g_get_user_data_dir(); }
    // The web view reports the files of each drag that enters it.
    void remember_dragged_files(std::vector<std::string> paths) { m_dragged_files = std::move(paths); }

    void run_in_background(std::function<void()> work, std::function<void()> done) override;

    // The web view reports every button press, so a move can start from the press that began it.
    void remember_button_press(const GdkEventButton& press);

private:
    GtkWindow* m_window;
    bool m_unsaved = false;
    std::vector<std::string> m_dragged_files;
    struct {
        guint button = 0;
        gdouble x_root = 0, y_root = 0;
        guint32 time = GDK_CURRENT_TIME;
    } m_last_press;
};

}  // namespace rq
