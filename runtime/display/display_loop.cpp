#include "runtime/display/display_loop.h"

#include "runtime/platform/process.h"

namespace tq {

DisplayLoop::DisplayLoop(FrameState& state, RetraceSignal& retrace, DisplayRefresh& refresh, Shutdown& shutdown,
                         std::function<void()> lock_key_sync)
    : state_(state), retrace_(retrace), refresh_(refresh), shutdown_(shutdown), lock_key_sync_(std::move(lock_key_sync)) {}

void DisplayLoop::run() {
    bool display_pass = false;
    for (;;) {
        if (state_.close_request.load() != 0) break;
        platform::sleep_ms(RETRACE_INTERVAL_SLEEP_MS);
        retrace_.retrace_pending.store(1);
        retrace_.retrace_active.store(RETRACE_ACTIVE_RAISED);
        platform::sleep_ms(RETRACE_ACTIVE_SLEEP_MS);
        if (state_.end_request.load() != 0) break;
        display_pass = !display_pass;
        if (display_pass) {
            if (state_.auto_display.load() != 0) refresh_.display_step();
            refresh_.count_display_pass();
        }
        retrace_.retrace_active.store(0);
        if (!display_pass && lock_key_sync_) lock_key_sync_();
    }
    shutdown_.shutdown_process();
}

}  // namespace tq
