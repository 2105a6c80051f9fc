#pragma once

namespace rq {

// Makes GTK's theme follow the desktop's light or dark preference (read from the settings portal
// when one is running), so the window's backdrop matches the system appearance.
void follow_system_appearance();

}  // namespace rq
