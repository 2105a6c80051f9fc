// The start-up floor: a bare WebKitGTK window showing a small page from a custom scheme, started
// the same way as ReelQuill and reporting its first frame the same way.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>

#include "first_frame_probe.hpp"
#include "software_rendering.hpp"

namespace {

// The page returned for every request except the probe's, whatever its path.
constexpr const char* page = "<!doctype html><html><head><meta charset=utf-8><title>bare</title></head>"
                             "<body><h1>Bare page</h1></body></html>";

// The body is used in place, not copied, so it must outlive the stream; the string literals passed
// here live for the whole program.
void answer(WebKitURISchemeRequest* request, const char* type, const char* body) {
    GInputStream* stream = g_memory_input_stream_new_from_data(body, static_cast<gssize>(std::strlen(body)), nullptr);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(std::strlen(body)), type);
    g_object_unref(stream);
}

void on_request(WebKitURISchemeRequest* request, gpointer) {
    // The probe reports by requesting this path with frame_end in its query; that request prints
    // the figure and ends the run, and any other path gets the page.
    if (std::strcmp(webkit_uri_scheme_request_get_path(request), "/__ipc/bench_first_frame") == 0) {
        const char* uri = webkit_uri_scheme_request_get_uri(request);
        const char* frame_end = std::strstr(uri, "frame_end=");
        // Adding 10 skips the ten characters of "frame_end=", so the value starts right after the
        // equals sign; with no such parameter, an empty string goes to first_frame_ms.
        std::printf("first_frame_ms=%.1f\n", rq::bench::first_frame_ms(frame_end ? frame_end + 10 : ""));
        std::fflush(stdout);
        answer(request, "application/json", "null");
        // Quitting after the answer is sent lets gtk_main in main return, so the process exits
        // with status 0.
        gtk_main_quit();
        return;
    }
    answer(request, "text/html", page);
}

}  // namespace

int main() {
    rq::bench::startup_mark("main");
    if (!gtk_init_check(nullptr, nullptr)) return 1;
    rq::bench::startup_mark("gtk-initialized");
    // The engine set up as ReelQuill sets it up.
    rq::prefer_cpu_painting_without_gpu();
    WebKitWebContext* context = webkit_web_context_new();
    webkit_web_context_register_uri_scheme(context, "bare", on_request, nullptr, nullptr);
    webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context), "bare");
    rq::bench::startup_mark("context-created");

    WebKitUserContentManager* scripts = webkit_user_content_manager_new();
    // The probe goes into the top frame at document start, so it is in place before the page's own
    // content runs.
    WebKitUserScript* probe = webkit_user_script_new(rq::bench::first_frame_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(scripts, probe);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                              scripts, nullptr));
    gtk_container_add(GTK_CONTAINER(window), view);
    rq::bench::startup_mark("view-created");
    if (rq::bench::startup_log_enabled()) {
        // The unary plus turns the capture-less lambda into a plain function pointer that
        // G_CALLBACK can cast; these marks are only connected when the start-up log is on.
        g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer) {
            if (event == WEBKIT_LOAD_STARTED) rq::bench::startup_mark("load-started");
            if (event == WEBKIT_LOAD_FINISHED) rq::bench::startup_mark("load-finished");
        }), nullptr);
    }
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bare://app/index.html");
    gtk_widget_show_all(window);
    rq::bench::startup_mark("window-shown");
    gtk_main();
    return 0;
}
