#include "first_frame_probe.hpp"

#include <cstdlib>
#include <ctime>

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
