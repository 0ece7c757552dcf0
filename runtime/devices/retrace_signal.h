// The emulated vertical retrace.
//
// THREADING: the display loop raises both flags once per pass and lowers retrace_active at
// the end of the pass; the program thread's status-port read clears retrace_pending and
// marks retrace_active as reported (RETRACE_ACTIVE_REPORTED, by compare-and-swap, so a
// lowering by the display loop always wins). Otherwise single loads and stores.
#pragma once

#include <atomic>
#include <cstdint>

namespace tq {

inline constexpr std::int32_t RETRACE_ACTIVE_RAISED = 1;
inline constexpr std::int32_t RETRACE_ACTIVE_REPORTED = 2;

struct RetraceSignal {
    std::atomic<std::int32_t> retrace_pending{0};
    std::atomic<std::int32_t> retrace_active{0};
};

}  // namespace tq
