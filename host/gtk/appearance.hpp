#pragma once

#include <gtk/gtk.h>

namespace rq {

// The window paints a solid backdrop behind the transparent page (Linux has no window material), and
// GTK's own widgets (dialogs, message boxes) come in a light or a dark variant. Until the page says which
// theme it shows, both follow the desktop's light or dark preference (read from the settings portal when
// one is running); once the page has said, its theme wins and the desktop's changes are ignored.
void follow_system_appearance(GtkWindow* window);

// The page's own theme, applied at once.
void set_app_appearance(bool dark);

// The backdrop colours, as CSS; the interface's palette is composited over them.
inline constexpr const char* light_backdrop = "#f6f5f4";
inline constexpr const char* dark_backdrop = "#1e1c1a";

}  // namespace rq
