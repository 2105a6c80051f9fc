#pragma once
// Start-up benchmark hook (test builds and the bare comparison page): reports the page's first
// frame after load, measured from the launcher's clock reading in $REELQUILL_BENCH_T0.

namespace rq::bench {

// Installed at document start; asks for the IPC path "/__ipc/bench_first_frame" two frames after load.
inline constexpr const char* first_frame_script =
    "window.addEventListener('load', () => requestAnimationFrame(() => requestAnimationFrame(() =>"
    " fetch('/__ipc/bench_first_frame', { method: 'POST', body: '{}' }).catch(() => {}))));";

// Milliseconds since $REELQUILL_BENCH_T0 (CLOCK_MONOTONIC nanoseconds), or a negative value when unset.
double milliseconds_since_launch();

}  // namespace rq::bench
