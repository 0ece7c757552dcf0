/*
 * Paces the retrace with two sleeps around each raise, and uses the time after the raised part for
 * the display step or the lock keys. The raise wakes a program thread that waits for it, and its
 * time is recorded just before. A close or end request leads out of the loop into the shutdown,
 * which runs on this same thread.
 */
#include "runtime/display/display_loop.h"

#include "runtime/core/program_life.h"
#include "runtime/core/retrace_timing.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/process.h"

namespace tq {

DisplayLoop::DisplayLoop(FrameState& state, RetraceSignal& retrace, RaiseIntervals& intervals,
                         DisplayStep& step, Shutdown& shutdown, std::function<void()> lock_key_sync,
                         std::function<void()> wake_waits_for_stop)
    : state_(state),
      retrace_(retrace),
      intervals_(intervals),
      step_(step),
      shutdown_(shutdown),
      lock_key_sync_(std::move(lock_key_sync)),
      wake_waits_for_stop_(std::move(wake_waits_for_stop)) {}

void DisplayLoop::run() {
    // The pass is timed by its sleeps, and the benchmark's result counts passes.
    platform::sleep_precisely_on_this_thread();
    // The first pass is a display pass.
    int pass_in_step = DISPLAY_PASSES_PER_STEP - 1;
    const auto leaves = [this](PassPoint at) {
        return display_loop_leaves(at, state_.close_request.load() != 0,
                                   state_.end_request.load() != 0);
    };
    for (;;) {
        if (leaves(PassPoint::pass_start)) break;
        platform::sleep_ms(RETRACE_QUIET_MS);
        intervals_.record(platform::clock_us());
        retrace_.raise();
        platform::sleep_ms(RETRACE_RAISED_MS);
        // Looked at again because a request may have come during the two sleeps.
        if (leaves(PassPoint::after_raise)) break;
        // The counter starts at the last pass of a step, so this first makes it 0; with two passes
        // it then runs 1, 0, 1.
        pass_in_step = (pass_in_step + 1) % DISPLAY_PASSES_PER_STEP;
        if (pass_in_step == 0) {
            if (state_.auto_display.load() != 0) step_.display_step();
            step_.count_display_pass();
        } else if (lock_key_sync_) {
            lock_key_sync_();
        }
    }
    shutdown_.shutdown_process(wake_waits_for_stop_);
}

}  // namespace tq
