// The emulated vertical retrace.
//
// THREADING: the display loop raises both flags once per pass and lowers retrace_active at
// the end of the pass; the program thread's status-port read clears retrace_pending. Plain
// atomics with single loads and stores.
#pragma once

#include <atomic>
#include <cstdint>

namespace tq {

struct RetraceSignal {
    std::atomic<std::int32_t> retrace_pending{0};
    std::atomic<std::int32_t> retrace_active{0};
};

}  // namespace tq
