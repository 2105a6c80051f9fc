// ReelQuill on Linux: GTK 3 + WebKitGTK 4.1.

#include <gtk/gtk.h>

#include <clocale>
#include <cstring>
#include <iostream>

#include "../app_identity.hpp"
#include "main_window.hpp"

int main(int argc, char** argv) {
    rq::main_window_options options;
    // Every argument goes to the page as given, the executable's path first.
    for (int i = 0; i < argc; ++i) options.launch_args.emplace_back(argv[i]);
#ifdef REELQUILL_TEST_BUILD
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--automation") == 0) options.automation = true;
#endif

    g_set_prgname("reelquill");
    g_set_application_name(rq::identity::product_name);
    if (!gtk_init_check(nullptr, nullptr)) {
        std::cerr << "reelquill: running the application failed: cannot open the display\n";
        return 1;
    }

    // GTK adopts the user's locale; numbers written into files (PDF operators, JSON) must keep the
    // full stop as decimal separator whatever the language.
    std::setlocale(LC_NUMERIC, "C");

    rq::main_window window(std::move(options));
    window.show();
    gtk_main();
    return 0;
}
