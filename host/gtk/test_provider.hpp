#pragma once
// Test builds only: answers dialogs from a script file instead of showing them, and logs what the
// user would have seen. See tests/e2e/README.md.

#include <memory>

#include "../platform.hpp"

namespace rq {

// A platform that answers from $REELQUILL_TEST_DIALOGS and logs to $REELQUILL_TEST_LOG, passing
// window operations on to `real`; null when REELQUILL_TEST_DIALOGS is not set.
std::unique_ptr<platform> make_scripted_platform(platform& real);

}  // namespace rq
