/*
 * Carries out the platform operations on GTK 3: file choosers, message and confirm boxes, opening
 * URIs, window moves and states, and background work. Each asynchronous operation moves the
 * caller's callback to the heap. That copy is freed when GLib drops the signal handler or when the
 * single async completion runs. A window move reuses the last button press the web view reported,
 * because GTK needs that press's button, position and time.
 */
#include "gtk_platform.hpp"

#include <memory>

#include "../app_identity.hpp"
#include "appearance.hpp"
#include "g_object_ptr.hpp"

namespace rq {
namespace {

// "png" -> "*.[pP][nN][gG]": GTK 3 patterns are case-sensitive, file names on disk are not.
std::string any_case_pattern(const std::string& extension) {
    // Example: "Jpg2" gives "*.[jJ][pP][gG]2". Characters with no case, such as digits and dots,
    // are copied unchanged.
    std::string pattern = "*.";
    for (char c : extension) {
        char up = g_ascii_toupper(c), low = g_ascii_tolower(c);
        if (up == low) pattern.push_back(c);
        else pattern += std::string("[") + low + up + "]";
    }
    return pattern;
}

void add_filters(GtkFileChooser* chooser, const std::vector<file_filter>& filters) {
    for (const auto& f : filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, f.name.c_str());
        for (const auto& ext : f.extensions) gtk_file_filter_add_pattern(filter, any_case_pattern(ext).c_str());
        gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
    }
}

// Runs `on_response` once when the native chooser answers, then frees it.
template <class F>
void show_chooser(GtkFileChooserNative* chooser, F on_response) {
    struct pending {
        F handler;
    };
    // Freed by the destroy notify below when the handler goes away, which happens once the chooser
    // is finalised.
    auto* state = new pending{std::move(on_response)};
    g_signal_connect_data(
        chooser, "response",
        G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer data) {
            auto* p = static_cast<pending*>(data);
            p->handler(GTK_FILE_CHOOSER(dialog), response == GTK_RESPONSE_ACCEPT);
            // Drops the reference from gtk_file_chooser_native_new, so the chooser and its handler
            // state go away after this one response.
            g_object_unref(dialog);
        }),
        state, +[](gpointer data, GClosure*) { delete static_cast<pending*>(data); }, GConnectFlags(0));
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

// Takes ownership of a g_malloc'd string and frees it; null gives an empty string.
std::string take_string(gchar* text) {
    g_string_ptr owned(text);
    return owned ? std::string(owned.get()) : std::string();
}

}  // namespace

void gtk_platform::open_dialog(const std::vector<file_filter>& filters, bool multiple, paths_callback done) {
    auto* chooser = gtk_file_chooser_native_new("Open", m_window, GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel");
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), multiple);
    add_filters(GTK_FILE_CHOOSER(chooser), filters);
    show_chooser(chooser, [done = std::move(done)](GtkFileChooser* dialog, bool accepted) {
        if (!accepted) return done(std::nullopt);
        std::vector<std::string> paths;
        GSList* files = gtk_file_chooser_get_filenames(dialog);
        // Each filename in the list is newly allocated and freed by take_string; the list nodes
        // are freed just after.
        for (GSList* item = files; item; item = item->next) paths.push_back(take_string(static_cast<gchar*>(item->data)));
        g_slist_free(files);
        done(std::move(paths));
    });
}

void gtk_platform::save_dialog(const std::vector<file_filter>& filters, const std::string& default_name,
                               path_callback done) {
    auto* chooser = gtk_file_chooser_native_new("Save", m_window, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
    if (!default_name.empty()) gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), default_name.c_str());
    add_filters(GTK_FILE_CHOOSER(chooser), filters);
    show_chooser(chooser, [done = std::move(done)](GtkFileChooser* dialog, bool accepted) {
        if (!accepted) return done(std::nullopt);
        std::string path = take_string(gtk_file_chooser_get_filename(dialog));
        // A save with no filename is reported like a cancel.
        if (path.empty()) return done(std::nullopt);
        done(std::move(path));
    });
}

void gtk_platform::message(const std::string& text) {
    GtkWidget* box = gtk_message_dialog_new(m_window, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                            GTK_MESSAGE_INFO, GTK_BUTTONS_OK, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(box), identity::product_name);
    // The box destroys itself on any response and is never kept.
    g_signal_connect(box, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(box);
}

void gtk_platform::confirm(const std::string& text, std::function<void(bool)> done) {
    GtkWidget* box = gtk_message_dialog_new(m_window, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                            GTK_MESSAGE_QUESTION, GTK_BUTTONS_OK_CANCEL, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(box), identity::product_name);
    auto* callback = new std::function<void(bool)>(std::move(done));
    g_signal_connect_data(
        box, "response",
        G_CALLBACK(+[](GtkDialog* dialog, gint response, gpointer data) {
            auto* answer = static_cast<std::function<void(bool)>*>(data);
            // Closing the box by other means counts as Cancel.
            (*answer)(response == GTK_RESPONSE_OK);
            *answer = [](bool) {};
            gtk_widget_destroy(GTK_WIDGET(dialog));
        }),
        callback, +[](gpointer data, GClosure*) { delete static_cast<std::function<void(bool)>*>(data); },
        GConnectFlags(0));
    gtk_widget_show(box);
}

void gtk_platform::open_uri(const std::string& uri, std::function<void(result<unit>)> done) {
    auto* callback = new std::function<void(result<unit>)>(std::move(done));
    g_app_info_launch_default_for_uri_async(
        uri.c_str(), nullptr, nullptr,
        +[](GObject*, GAsyncResult* res, gpointer data) {
            // Deletes the heap callback when this single completion runs, whether the launch
            // succeeded or failed.
            std::unique_ptr<std::function<void(result<unit>)>> answer(static_cast<std::function<void(result<unit>)>*>(data));
            GError* raw = nullptr;
            if (g_app_info_launch_default_for_uri_finish(res, &raw)) return (*answer)(unit{});
            g_error_ptr error(raw);
            (*answer)(fail(error ? error->message : "cannot open the address"));
        },
        callback);
}

void gtk_platform::remember_button_press(const GdkEventButton& press) {
    m_last_press.button = press.button;
    m_last_press.x_root = press.x_root;
    m_last_press.y_root = press.y_root;
    m_last_press.time = press.time;
}

void gtk_platform::window_start_move() {
    // A button of 0 means no press has been recorded yet, so no drag starts.
    if (m_last_press.button == 0) return;
    gtk_window_begin_move_drag(m_window, static_cast<gint>(m_last_press.button), static_cast<gint>(m_last_press.x_root),
                               static_cast<gint>(m_last_press.y_root), m_last_press.time);
}

void gtk_platform::window_toggle_maximize() {
    if (gtk_window_is_maximized(m_window)) gtk_window_unmaximize(m_window);
    else gtk_window_maximize(m_window);
}

void gtk_platform::window_minimize() { gtk_window_iconify(m_window); }

void gtk_platform::set_appearance(bool dark) { set_app_appearance(dark); }

void gtk_platform::window_close() { gtk_window_close(m_window); }

void gtk_platform::show_about() {
    gtk_show_about_dialog(m_window, "program-name", identity::product_name, "version", identity::version, "comments",
                          identity::description, "logo", gtk_window_get_icon(m_window), nullptr);
}

void gtk_platform::run_in_background(std::function<void()> work, std::function<void()> done) {
    struct job {
        std::function<void()> work, done;
    };
    // `pending` is both the completion's user data and the task data. The task data has no destroy
    // notify, so only the completion callback deletes it, after `done` has run.
    auto* pending = new job{std::move(work), std::move(done)};
    GTask* task = g_task_new(
        nullptr, nullptr,
        +[](GObject*, GAsyncResult*, gpointer data) {
            std::unique_ptr<job> finished(static_cast<job*>(data));
            finished->done();
        },
        pending);
    g_task_set_task_data(task, pending, nullptr);
    // `work` runs on a GLib worker thread. The completion runs later in the thread-default main
    // context that was current at g_task_new.
    g_task_run_in_thread(task, +[](GTask* t, gpointer, gpointer data, GCancellable*) {
        static_cast<job*>(data)->work();
        g_task_return_boolean(t, TRUE);
    });
    // GTask holds its own reference while the thread runs, so the caller's reference can go now.
    g_object_unref(task);
}

}  // namespace rq
