#include "first_frame_probe.hpp"

#include <cstdlib>
#include <ctime>
#include <string>

namespace rq::bench {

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
    if (text.empty() || end != text.c_str() + text.size()) return arrived;
    timespec wall{};
    clock_gettime(CLOCK_REALTIME, &wall);
    const double now_epoch_ms = double(wall.tv_sec) * 1e3 + double(wall.tv_nsec) / 1e6;
    // The request took this long to arrive after the frame ended.
    const double delay = now_epoch_ms - frame_epoch_ms;
    return delay > 0 ? arrived - delay : arrived;
}

}  // namespace rq::bench
