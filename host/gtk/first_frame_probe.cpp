/*
 * Measures start-up time against the launch instant that the launcher puts in $REELQUILL_BENCH_T0.
 * milliseconds_since_launch compares CLOCK_MONOTONIC with that value, and first_frame_ms moves its
 * figure back by how late the page's wall-clock frame timestamp arrived. startup_mark prints
 * labelled times only when $REELQUILL_STARTUP_LOG is set, and falls back to time since the first
 * mark when T0 is missing. startup_log_script gives the page the launch instant on the wall clock,
 * so the page's own timestamps print on the same scale.
 */
#include "first_frame_probe.hpp"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace rq::bench {

// T0 must be CLOCK_MONOTONIC nanoseconds from this machine; unset or empty gives -1. Example: T0
// "1000000000" and now 1.5e9 ns gives 500 ms.
double milliseconds_since_launch() {
    const char* t0 = std::getenv("REELQUILL_BENCH_T0");
    if (!t0 || !*t0) return -1;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const double now_ns = double(now.tv_sec) * 1e9 + double(now.tv_nsec);
    return (now_ns - std::strtod(t0, nullptr)) / 1e6;
}

}  // namespace rq::bench

namespace rq::bench {

double first_frame_ms(std::string_view frame_end) {
    const double arrived = milliseconds_since_launch();
    const std::string text(frame_end);
    char* end = nullptr;
    const double frame_epoch_ms = std::strtod(text.c_str(), &end);
    // An empty string, or one with characters after the number (end short of the text's end),
    // falls back to the arrival time.
    if (text.empty() || end != text.c_str() + text.size()) return arrived;
    timespec wall{};
    clock_gettime(CLOCK_REALTIME, &wall);
    const double now_epoch_ms = double(wall.tv_sec) * 1e3 + double(wall.tv_nsec) / 1e6;
    // The request took this long to arrive after the frame ended.
    const double delay = now_epoch_ms - frame_epoch_ms;
    // Example: the request arrives at 900 ms, and the frame ended 40 ms earlier by the wall clock,
    // so the result is 860 ms. A delay of zero or less, as from clock skew, leaves the arrival
    // time as it is.
    return delay > 0 ? arrived - delay : arrived;
}

}  // namespace rq::bench

namespace rq::bench {

namespace {
double epoch_ms() {
    timespec wall{};
    clock_gettime(CLOCK_REALTIME, &wall);
    return double(wall.tv_sec) * 1e3 + double(wall.tv_nsec) / 1e6;
}
}  // namespace

bool startup_log_enabled() {
    const char* on = std::getenv("REELQUILL_STARTUP_LOG");
    return on && *on;
}

namespace {
// Since $REELQUILL_BENCH_T0, or else since the first mark.
double startup_ms() {
    const double launched = milliseconds_since_launch();
    if (launched >= 0) return launched;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const double now_ms = double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    // Set on the first call only, so without T0 every mark counts from the first one.
    static const double first = now_ms;
    return now_ms - first;
}
}  // namespace

void startup_mark(const char* label) {
    if (!startup_log_enabled()) return;
    std::printf("startup %s %.1f\n", label, startup_ms());
    std::fflush(stdout);
}

std::string startup_log_script() {
    char launch[64];
    // The wall-clock time of launch is now minus the time since launch. The page adds
    // performance.timeOrigin to its timestamps to get epoch ms and subtracts this value, giving ms
    // since launch. Example: epoch 5000.0 and 300 ms since launch give launch 4700.000.
    std::snprintf(launch, sizeof launch, "%.3f", epoch_ms() - startup_ms());
    // A 10 ms interval flags gaps over 60 ms as busy spans for 15 s. The first frame is logged two
    // frames after #root gains a child, and eight more frames follow.
    return std::string("(() => { const launch = ") + launch +
           "; const at = (t) => (performance.timeOrigin + t - launch).toFixed(1);"
           " const lines = (window.__startupLog = []);"
           " const say = (line) => { lines.push(line); console.log(line); };"
           " const log = (label, t) => say('startup ' + label + ' ' + at(t));"
           " log('page-navigation-start', 0);"
           " let last = performance.now(); const tick = setInterval(() => { const now = performance.now();"
           " if (now - last > 60) log('busy-' + Math.round(now - last), last); last = now; }, 10);"
           " setTimeout(() => clearInterval(tick), 15000);"
           " document.addEventListener('DOMContentLoaded', () => log('page-dom-content-loaded', performance.now()));"
           " addEventListener('load', () => { log('page-load', performance.now());"
           " const nav = performance.getEntriesByType('navigation')[0]; if (nav) log('page-response-end', nav.responseEnd);"
           " for (const r of performance.getEntriesByType('resource'))"
           " say('startup resource ' + r.name.replace(/^.*\\//, '') + ' ' + at(r.startTime) + ' ' + at(r.responseEnd));"
           " const wait = () => { const root = document.getElementById('root');"
           " if (root && !root.firstElementChild) { log('root-empty', performance.now()); requestAnimationFrame(wait); }"
           " else requestAnimationFrame(() => requestAnimationFrame(() => { log('page-first-frame', performance.now());"
           " let frames = 0; const frame = (t) => { log('frame', t); if (++frames < 8) requestAnimationFrame(frame); };"
           " requestAnimationFrame(frame);"
           " for (const m of performance.getEntriesByType('mark')) log('mark-' + m.name, m.startTime); })); };"
           " wait(); }); })();";
}

}  // namespace rq::bench
