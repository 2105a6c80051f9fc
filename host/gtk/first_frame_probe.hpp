#pragma once
// Start-up benchmark hook (test builds and the bare comparison page): reports the page's first
// frame after load, measured from the launcher's clock reading in $REELQUILL_BENCH_T0.

#include <string>
#include <string_view>

namespace rq::bench {

// Installed at document start. Notes the end of the first frame that shows the page's content (two frames
// after load, once the app's root element has been filled; a page without one, such as the bare comparison
// page, counts as filled) on the wall clock, and sends it as "/__ipc/bench_first_frame?frame_end=<ms since
// 1970>": work the page starts after that frame may delay the request but not the figure.
inline constexpr const char* first_frame_script =
    "window.addEventListener('load', () => { const drawn = () => requestAnimationFrame(() => requestAnimationFrame(() =>"
    " fetch('/__ipc/bench_first_frame?frame_end=' + (performance.timeOrigin + performance.now()),"
    " { method: 'POST', body: '{}' }).catch(() => {})));"
    " const wait = () => { const root = document.getElementById('root');"
    " if (root && !root.firstElementChild) requestAnimationFrame(wait); else drawn(); }; wait(); });";

// Where start-up time goes: with $REELQUILL_STARTUP_LOG and $REELQUILL_BENCH_T0 set, prints
// "startup <label> <ms since launch>" on stdout; otherwise does nothing.
void startup_mark(const char* label);
bool startup_log_enabled();

// A document-start script printing the page's steps the same way (navigation start, each resource, the load
// event, the performance marks, the first frame with content), their clock turned into ms since launch.
std::string startup_log_script();

// Milliseconds since $REELQUILL_BENCH_T0 (CLOCK_MONOTONIC nanoseconds), or a negative value when unset.
double milliseconds_since_launch();

// Milliseconds from $REELQUILL_BENCH_T0 to the page's `frame_end` (wall-clock ms since 1970, the page's
// clock); the request's arrival when `frame_end` does not read as a number.
double first_frame_ms(std::string_view frame_end);

}  // namespace rq::bench
