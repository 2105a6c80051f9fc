// ReelQuill on Linux: GTK 3 + WebKitGTK 4.1.

#include <gtk/gtk.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>

#include "../app_identity.hpp"
#include "g_object_ptr.hpp"
#include "main_window.hpp"
#ifdef REELQUILL_TEST_BUILD
#include "first_frame_probe.hpp"
#endif

namespace {

constexpr const char* usage =
    "Usage: reelquill [FILE...]\n"
    "Opens the first ReelQuill project (.reelquill) or screenplay (.fountain, .fdx) among the files.\n"
    "While ReelQuill runs, starting it again with a file opens that file in the running window.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "  --version      show the version and exit\n";

struct application_state {
    bool automation = false;
    bool shown = false;
    std::unique_ptr<rq::main_window> window;
};

// The first start makes the window and hands every argument to the page as given; a later start
// (forwarded over D-Bus by GApplication) hands its files, resolved against its own working folder,
// to the running window.
int on_command_line(GApplication* app, GApplicationCommandLine* command_line, gpointer data) {
    auto* state = static_cast<application_state*>(data);
#ifdef REELQUILL_TEST_BUILD
    rq::bench::startup_mark("command-line");
#endif
    int argc = 0;
    rq::g_strv_ptr argv(g_application_command_line_get_arguments(command_line, &argc));
    if (!state->shown) {
        state->shown = true;
        rq::main_window_options options;
        options.application = GTK_APPLICATION(app);
        for (int i = 0; i < argc; ++i) options.launch_args.emplace_back(argv.get()[i]);
        state->window->show(std::move(options));
        return 0;
    }
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv.get()[i];
        if (arg[0] == '-') continue;
        rq::g_object_ptr<GFile> file(g_application_command_line_create_file_for_arg(command_line, arg));
        rq::g_string_ptr path(g_file_get_path(file.get()));
        if (path) paths.emplace_back(path.get());
    }
    state->window->open_handed_files(std::move(paths));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Past a file-size limit a write fails with EFBIG and is reported like any failed write, instead of
    // the signal ending the process with the writer's work.
    std::signal(SIGXFSZ, SIG_IGN);
#ifdef REELQUILL_TEST_BUILD
    rq::bench::startup_mark("main");
#endif
    application_state state;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("reelquill %s\n", rq::identity::version);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            return 0;
        }
#ifdef REELQUILL_TEST_BUILD
        if (std::strcmp(argv[i], "--automation") == 0) state.automation = true;
#endif
    }

    g_set_prgname("reelquill");
    g_set_application_name(rq::identity::product_name);
    if (!gtk_init_check(nullptr, nullptr)) {
        std::cerr << "reelquill: running the application failed: cannot open the display\n";
        return 1;
    }

#ifdef REELQUILL_TEST_BUILD
    rq::bench::startup_mark("gtk-initialized");
#endif
    // GTK adopts the user's locale; numbers written into files (PDF operators, JSON) must keep the
    // full stop as decimal separator whatever the language.
    std::setlocale(LC_NUMERIC, "C");

    // One instance per session: a second start passes its files to the first over D-Bus. Test builds
    // stay independent (the end-to-end suite runs many at once) unless REELQUILL_APP_ID names an id,
    // which also lets a test use an id of its own.
    const char* id = rq::identity::application_id;
    GApplicationFlags flags = G_APPLICATION_HANDLES_COMMAND_LINE;
    const char* chosen_id = g_getenv("REELQUILL_APP_ID");
    if (chosen_id && g_application_id_is_valid(chosen_id)) {
        id = chosen_id;
    } else {
        if (chosen_id && *chosen_id) std::cerr << "reelquill: ignoring REELQUILL_APP_ID, not an application id\n";
#ifdef REELQUILL_TEST_BUILD
        flags = static_cast<GApplicationFlags>(flags | G_APPLICATION_NON_UNIQUE);
#endif
    }

    // The page starts loading before the application registers on the session bus (and GTK's application start-up
    // after it), so its web process starts meanwhile. A start that only hands its files to the running window
    // drops it unshown.
    state.window = std::make_unique<rq::main_window>(state.automation);
    rq::g_object_ptr<GtkApplication> app(gtk_application_new(id, flags));
    g_signal_connect(app.get(), "command-line", G_CALLBACK(on_command_line), &state);
    const int status = g_application_run(G_APPLICATION(app.get()), argc, argv);
    state.window.reset();
    return status;
}
