#pragma once
// Without a GPU (no DRM render node, as in virtual machines and under Xvfb), Mesa's GL is llvmpipe, where the
// engine's GPU painting compiles every new kind of drawing into a shader on the CPU: the first frame of the home
// screen waited seconds for that. Painting on the CPU is then the faster path. An explicit setting wins.

#include <glib.h>

#include <cstring>

namespace rq {

inline bool has_render_node() {
    GDir* dir = g_dir_open("/dev/dri", 0, nullptr);
    if (!dir) return false;
    bool found = false;
    while (const char* name = g_dir_read_name(dir)) {
        if (std::strncmp(name, "renderD", 7) == 0) {
            found = true;
            break;
        }
    }
    g_dir_close(dir);
    return found;
}

// Before the first web view: its web process reads the environment when it starts.
inline void prefer_cpu_painting_without_gpu() {
    if (!has_render_node()) g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
}

}  // namespace rq
