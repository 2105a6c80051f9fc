#include "main_window.hpp"

#include <cstring>
#include <iterator>
#include <utility>

#include "../app_commands.hpp"
#include "../app_identity.hpp"
#include "../json.hpp"
#include "file_service.hpp"
#include "../resources.hpp"
#include "appearance.hpp"
#include "g_object_ptr.hpp"
#include "page_scripts.hpp"
#include "software_rendering.hpp"
#include "webkit_scheme.hpp"
#ifdef REELQUILL_TEST_BUILD
#include <cstdio>

#include "first_frame_probe.hpp"
#include "test_provider.hpp"
#endif

namespace rq {
namespace {

// No system title bar: an empty title-bar widget keeps client-side decorations (edges still resize)
// while the page starts at the top of the window and draws its own 32 px bar.
constexpr const char* window_css =
    ".titlebar { min-height: 0; padding: 0; margin: 0; border: none; box-shadow: none; background: none; }";

WebKitWebContext* create_context(bool automation) {
    prefer_cpu_painting_without_gpu();
    // Settings and recent projects live in the page's local storage: keep it in a per-user folder.
    g_string_ptr data_dir(g_build_filename(g_get_user_data_dir(), "reelquill", nullptr));
    g_string_ptr cache_dir(g_build_filename(g_get_user_cache_dir(), "reelquill", nullptr));
    g_object_ptr<WebKitWebsiteDataManager> data(webkit_website_data_manager_new(
        "base-data-directory", data_dir.get(), "base-cache-directory", cache_dir.get(), nullptr));
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data.get());
    // A small memory cache: without one every use of a resource fetches it again (the page's preloaded fonts and
    // modules, the logo), and the load event that ends start-up waits for the fonts' second fetch after the first
    // layout. The host's commands go by POST and are never cached.
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
    webkit_web_context_set_automation_allowed(context, automation);
    return context;
}

// The window icon is the logo the interface ships with (128 px, the size GTK's About box shows it at).
GdkPixbuf* decode_window_icon() {
    auto logo = serve_resource(embedded_resources(), "/logo.png");
    if (!logo || logo.value().path != "/logo.png") return nullptr;
    g_object_ptr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
    const auto& bytes = logo.value().bytes;
    if (!gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr) ||
        !gdk_pixbuf_loader_close(loader.get(), nullptr))
        return nullptr;
    GdkPixbuf* icon = gdk_pixbuf_loader_get_pixbuf(loader.get());
    if (!icon) return nullptr;
    if (gdk_pixbuf_get_width(icon) == 128 && gdk_pixbuf_get_height(icon) == 128) return GDK_PIXBUF(g_object_ref(icon));
    return gdk_pixbuf_scale_simple(icon, 128, 128, GDK_INTERP_BILINEAR);
}

// Decoded on a worker thread, so the main loop goes on starting the page meanwhile.
void set_window_icon_later(GtkWindow* window) {
    GTask* task = g_task_new(window, nullptr, +[](GObject* source, GAsyncResult* result, gpointer) {
        g_object_ptr<GdkPixbuf> icon(static_cast<GdkPixbuf*>(g_task_propagate_pointer(G_TASK(result), nullptr)));
        if (icon) gtk_window_set_icon(GTK_WINDOW(source), icon.get());
#ifdef REELQUILL_TEST_BUILD
        bench::startup_mark("icon-set");
#endif
    }, nullptr);
    g_task_run_in_thread(task, +[](GTask* task, gpointer, gpointer, GCancellable*) {
        g_task_return_pointer(task, decode_window_icon(), g_object_unref);
    });
    g_object_unref(task);
}

void add_page_script(WebKitUserContentManager* scripts, const char* source) {
    WebKitUserScript* script = webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(scripts, script);
    webkit_user_script_unref(script);
}

bool has_scheme(const char* uri, const char* scheme) {
    return uri && g_ascii_strncasecmp(uri, scheme, std::strlen(scheme)) == 0;
}

// The view never leaves the app's origin. Download links (data: and blob: addresses) become
// downloads; everything else is dropped here (external links are handed out by the links script).
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        if (!webkit_response_policy_decision_is_mime_type_supported(response)) webkit_policy_decision_download(decision);
        else webkit_policy_decision_use(decision);
        return TRUE;
    }
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_app_address(uri)) {
        webkit_policy_decision_use(decision);
    } else if (has_scheme(uri, "data:") || has_scheme(uri, "blob:")) {
        webkit_policy_decision_download(decision);
    } else {
        webkit_policy_decision_ignore(decision);
    }
    return TRUE;
}

// alert() shows the native message box without holding up the page; confirm() blocks the page's
// script until the user answers, as the standard function does, so `if (confirm(...))` stays right.
gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
    auto* os = static_cast<platform*>(data);
    const std::string text = webkit_script_dialog_get_message(dialog);
    switch (webkit_script_dialog_get_dialog_type(dialog)) {
        case WEBKIT_SCRIPT_DIALOG_ALERT:
            os->message(text);
            return TRUE;
        case WEBKIT_SCRIPT_DIALOG_CONFIRM: {
            webkit_script_dialog_ref(dialog);
            os->confirm(text, [dialog](bool ok) {
                webkit_script_dialog_confirm_set_confirmed(dialog, ok);
                // WebKitGTK unrefs its current dialog after this signal and closing clears it, so an
                // answer given within the signal (the scripted provider's) closing here crashes.
                g_idle_add_full(G_PRIORITY_HIGH, +[](gpointer data) -> gboolean {
                    auto* answered = static_cast<WebKitScriptDialog*>(data);
                    webkit_script_dialog_close(answered);
                    webkit_script_dialog_unref(answered);
                    return G_SOURCE_REMOVE;
                }, dialog, nullptr);
            });
            return TRUE;
        }
        default:
            return FALSE;
    }
}

// A download goes to a temporary file beside the chosen target and replaces the target only once
// it has arrived whole.
struct download_target {
    std::string temp, target;
    bool failed = false;
};

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
    auto* os = static_cast<platform*>(data);
    g_signal_connect(download, "decide-destination", G_CALLBACK(+[](WebKitDownload* d, gchar* suggested, gpointer data) {
        auto* os = static_cast<platform*>(data);
        g_object_ref(d);
        os->save_dialog({}, suggested ? suggested : "", [d, os](std::optional<std::string> path) {
            g_object_ptr<WebKitDownload> download(d);
            if (!path) return webkit_download_cancel(d);
            auto temp = create_temp_beside(*path);
            if (!temp) {
                os->message("Failed to save the download: " + temp.error());
                return webkit_download_cancel(d);
            }
            g_object_set_data_full(G_OBJECT(d), "rq-target", new download_target{temp.value(), *path},
                                   +[](gpointer p) { delete static_cast<download_target*>(p); });
            webkit_download_set_allow_overwrite(d, TRUE);
            webkit_download_set_destination(d, temp.value().c_str());
        });
        return TRUE;
    }), os);
    g_signal_connect(download, "failed", G_CALLBACK(+[](WebKitDownload* d, GError* error, gpointer data) {
        auto* target = static_cast<download_target*>(g_object_get_data(G_OBJECT(d), "rq-target"));
        if (!target) return;
        target->failed = true;
        discard_temp_file(target->temp);
        if (!g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER))
            static_cast<platform*>(data)->message(std::string("Failed to save the download: ") + error->message);
    }), os);
    g_signal_connect(download, "finished", G_CALLBACK(+[](WebKitDownload* d, gpointer data) {
        auto* os = static_cast<platform*>(data);
        auto* target = static_cast<download_target*>(g_object_get_data(G_OBJECT(d), "rq-target"));
        if (!target || target->failed) return;
        auto committed = commit_temp_file(target->temp, target->target);
        if (committed) os->download_delivered(target->target);
        else os->message("Failed to save the download: " + committed.error());
    }), os);
}

}  // namespace

main_window::main_window(bool automation) : m_automation(automation) {
#ifdef REELQUILL_TEST_BUILD
    bench::startup_mark("page-begin");
    m_first_frame_probe = bench::milliseconds_since_launch() >= 0;
    if (m_first_frame_probe) {
        m_router.add("bench_first_frame", [](ipc_request& request, ipc_responder respond) {
            const auto frame_end = request.query.find("frame_end");
            std::printf("first_frame_ms=%.1f\n",
                        bench::first_frame_ms(frame_end == request.query.end() ? "" : frame_end->second));
            std::fflush(stdout);
            respond(ipc_response::null());
            g_application_quit(g_application_get_default());
        });
    }
#endif
    m_router.add("handed_files", [this](ipc_request&, ipc_responder respond) {
        respond(ipc_response::json(json::string_array(std::exchange(m_handed_files, {}))));
    });

    // The page's requests reach the router from the main loop, which turns only after `show` has registered
    // the rest of the commands.
    m_context = create_context(m_automation);
    register_app_scheme(m_context, m_router, &m_view);
#ifdef REELQUILL_TEST_BUILD
    bench::startup_mark("context-created");
#endif
    create_web_view();
    connect_page_signals();
#ifdef REELQUILL_TEST_BUILD
    bench::startup_mark("view-created");
    if (bench::startup_log_enabled()) {
        // Stretches the main loop did not turn for (a 10 ms timer late by more than 50 ms), for 15 s.
        g_timeout_add(10, +[](gpointer) -> gboolean {
            static gint64 last = g_get_monotonic_time();
            static int ticks = 0;
            const gint64 now = g_get_monotonic_time();
            if (now - last > 60000) {
                char label[48];
                std::snprintf(label, sizeof label, "host-busy-%lld-ms-until", static_cast<long long>((now - last) / 1000));
                bench::startup_mark(label);
            }
            last = now;
            return ++ticks < 1500 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
        }, nullptr);
        g_signal_connect(m_view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer) {
            bench::startup_mark(event == WEBKIT_LOAD_STARTED     ? "load-started"
                                : event == WEBKIT_LOAD_COMMITTED ? "load-committed"
                                : event == WEBKIT_LOAD_FINISHED  ? "load-finished"
                                                                 : "load-redirected");
        }), nullptr);
    }
#endif
    // The web process starts here.
    webkit_web_view_load_uri(m_view, start_url);
#ifdef REELQUILL_TEST_BUILD
    bench::startup_mark("load-requested");
#endif
}

main_window::~main_window() {
    if (m_view) g_object_unref(m_view);
    if (m_context) g_object_unref(m_context);
}

void main_window::create_window() {
    m_window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_widget_set_name(GTK_WIDGET(m_window), identity::window_label);
    gtk_window_set_title(m_window, identity::product_name);
    gtk_window_set_role(m_window, identity::window_label);
    gtk_window_set_default_size(m_window, 1200, 800);
    gtk_window_set_position(m_window, GTK_WIN_POS_CENTER);
    gtk_window_set_resizable(m_window, TRUE);

    GtkWidget* empty_titlebar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_widget_show(empty_titlebar);
    gtk_window_set_titlebar(m_window, empty_titlebar);
    g_object_ptr<GtkCssProvider> css(gtk_css_provider_new());
    gtk_css_provider_load_from_data(css.get(), window_css, -1, nullptr);
    gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(GTK_WIDGET(m_window)),
                                              GTK_STYLE_PROVIDER(css.get()), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

    // The window's background is the backdrop behind the transparent page: the system's light or dark
    // appearance until the page reports its own theme.
    follow_system_appearance(m_window);
    set_window_icon_later(m_window);
    // The application ends when its one window is gone.
    if (m_options.application) gtk_window_set_application(m_window, m_options.application);
    g_signal_connect(m_window, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
        return static_cast<main_window*>(self)->ask_before_closing();
    }), this);
}

void main_window::create_web_view() {
    WebKitUserContentManager* scripts = webkit_user_content_manager_new();
    add_page_script(scripts, page_scripts::links);
    add_page_script(scripts, page_scripts::drag_regions);
#ifdef REELQUILL_TEST_BUILD
    if (m_first_frame_probe) add_page_script(scripts, bench::first_frame_script);
    if (bench::startup_log_enabled()) add_page_script(scripts, bench::startup_log_script().c_str());
#endif

    WebKitSettings* settings = webkit_settings_new_with_settings(
        "enable-developer-extras", m_automation, "enable-write-console-messages-to-stdout", TRUE,
        "javascript-can-open-windows-automatically", FALSE, "enable-back-forward-navigation-gestures", FALSE,
        "enable-html5-local-storage", TRUE, nullptr);

    m_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", m_context, "user-content-manager",
                                          scripts, "settings", settings, "is-controlled-by-automation",
                                          m_automation, nullptr));
    // Held from here on: the view lives before the window that shows it (and without one in a start that only
    // hands its files to the running window).
    g_object_ref_sink(m_view);
    g_object_unref(scripts);
    g_object_unref(settings);

    const GdkRGBA transparent{0, 0, 0, 0};
    webkit_web_view_set_background_color(m_view, &transparent);
    gtk_widget_set_can_focus(GTK_WIDGET(m_view), TRUE);
    // The minimum applies to the page itself; the window adds its frame around it.
    gtk_widget_set_size_request(GTK_WIDGET(m_view), 800, 600);
}

void main_window::connect_page_signals() {
    g_signal_connect(m_view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    // Never a second window.
    g_signal_connect(m_view, "create", G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* {
        return nullptr;
    }), nullptr);
    // Page zoom stays at 100 %, whatever shortcut or gesture asks for another.
    g_signal_connect(m_view, "notify::zoom-level", G_CALLBACK(+[](WebKitWebView* view, GParamSpec*, gpointer) {
        if (webkit_web_view_get_zoom_level(view) != 1.0) webkit_web_view_set_zoom_level(view, 1.0);
    }), nullptr);
    // WebKitGTK binds cut, copy, paste and select all, but not undo and redo. Connected after WebKit's
    // own handler, this sees only the keys the page left unhandled (an editor's own undo wins).
    g_signal_connect_after(m_view, "key-press-event", G_CALLBACK(+[](GtkWidget* view, GdkEventKey* key, gpointer) -> gboolean {
        const guint modifiers = key->state & gtk_accelerator_get_default_mod_mask();
        const guint letter = gdk_keyval_to_lower(key->keyval);
        const bool undo = modifiers == GDK_CONTROL_MASK && letter == GDK_KEY_z;
        const bool redo = (modifiers == (GDK_CONTROL_MASK | GDK_SHIFT_MASK) && letter == GDK_KEY_z) ||
                          (modifiers == GDK_CONTROL_MASK && letter == GDK_KEY_y);
        if (!undo && !redo) return FALSE;
        webkit_web_view_execute_editing_command(WEBKIT_WEB_VIEW(view), undo ? WEBKIT_EDITING_COMMAND_UNDO
                                                                             : WEBKIT_EDITING_COMMAND_REDO);
        return TRUE;
    }), nullptr);

    if (m_automation) {
        g_signal_connect(m_context, "automation-started", G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer view) {
            WebKitApplicationInfo* info = webkit_application_info_new();
            webkit_application_info_set_name(info, identity::product_name);
            webkit_application_info_set_version(info, REELQUILL_VERSION_MAJOR, REELQUILL_VERSION_MINOR,
                                                REELQUILL_VERSION_PATCH);
            webkit_automation_session_set_application_info(session, info);
            webkit_application_info_unref(info);
            g_signal_connect(session, "create-web-view", G_CALLBACK(+[](WebKitAutomationSession*, gpointer v) {
                return static_cast<WebKitWebView*>(v);
            }), view);
        }), m_view);
    }
}

void main_window::connect_window_signals() {
    g_signal_connect(m_view, "script-dialog", G_CALLBACK(on_script_dialog), m_os);
    // window.close() and the end of an automation session close the app.
    g_signal_connect(m_view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer window) {
        gtk_widget_destroy(GTK_WIDGET(window));
    }), m_window);
    // WebKit asks for a drag's data as it enters; the file paths of its URI list are kept for the page,
    // which sees only nameless files in the drop.
    g_signal_connect(m_view, "drag-data-received", G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gint, gint,
                                                                  GtkSelectionData* data, guint, guint, gpointer os) {
        g_strv_ptr uris(gtk_selection_data_get_uris(data));
        if (!uris) return;
        std::vector<std::string> paths;
        for (gchar** uri = uris.get(); *uri; ++uri) {
            g_string_ptr path(g_filename_from_uri(*uri, nullptr, nullptr));
            if (path) paths.emplace_back(path.get());
        }
        static_cast<gtk_platform*>(os)->remember_dragged_files(std::move(paths));
    }), m_gtk.get());
    g_signal_connect(m_view, "button-press-event", G_CALLBACK(+[](GtkWidget*, GdkEventButton* press, gpointer data) {
        static_cast<gtk_platform*>(data)->remember_button_press(*press);
        return FALSE;
    }), m_gtk.get());
    // The window's title is the page's ("Film — ReelQuill" while a project is open).
    g_signal_connect(m_view, "notify::title", G_CALLBACK(+[](WebKitWebView* view, GParamSpec*, gpointer window) {
        const char* title = webkit_web_view_get_title(view);
        gtk_window_set_title(GTK_WINDOW(window), title && *title ? title : identity::product_name);
    }), m_window);
}

void main_window::connect_downloads() {
    g_signal_connect(m_context, "download-started", G_CALLBACK(on_download_started), m_os);
}

// Closing with unsaved changes asks first; answering OK closes without asking again.
gboolean main_window::ask_before_closing() {
    if (m_close_confirmed || !m_gtk->unsaved_changes()) return FALSE;
    m_os->confirm("You have unsaved changes. Close ReelQuill and discard them?", [this](bool discard) {
        if (!discard) return;
        m_close_confirmed = true;
        gtk_widget_destroy(GTK_WIDGET(m_window));
    });
    return TRUE;
}

void main_window::show(main_window_options options) {
    m_options = std::move(options);
#ifdef REELQUILL_TEST_BUILD
    bench::startup_mark("window-begin");
#endif
    create_window();
    m_gtk = std::make_unique<gtk_platform>(m_window);
    m_os = m_gtk.get();
#ifdef REELQUILL_TEST_BUILD
    m_scripted = make_scripted_platform(*m_gtk);
    if (m_scripted) m_os = m_scripted.get();
#endif
    register_app_commands(m_router, *m_os, m_options.launch_args);
    connect_window_signals();
    connect_downloads();
    gtk_container_add(GTK_CONTAINER(m_window), GTK_WIDGET(m_view));
#ifdef REELQUILL_TEST_BUILD
    bench::startup_mark("window-created");
#endif
    gtk_widget_show_all(GTK_WIDGET(m_window));
    gtk_window_present(m_window);
    gtk_widget_grab_focus(GTK_WIDGET(m_view));
#ifdef REELQUILL_TEST_BUILD
    bench::startup_mark("window-shown");
#endif
}

void main_window::open_handed_files(std::vector<std::string> paths) {
    m_handed_files.insert(m_handed_files.end(), std::make_move_iterator(paths.begin()),
                          std::make_move_iterator(paths.end()));
    gtk_window_present(m_window);
    // A page still loading asks for them itself once it is ready.
    if (!m_handed_files.empty())
        webkit_web_view_evaluate_javascript(m_view, "window.dispatchEvent(new Event('reelquill-files-handed'))", -1,
                                            nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace rq
