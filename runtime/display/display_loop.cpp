#include "runtime/display/display_loop.h"

#include "runtime/core/program_life.h"
#include "runtime/core/retrace_timing.h"
#include "runtime/display/step_cadence.h"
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
    StepCadence cadence;
    const auto leaves = [this](PassPoint at) {
        return display_loop_leaves(at, state_.close_request.load() != 0,
                                   state_.end_request.load() != 0);
    };
    for (;;) {
        if (leaves(PassPoint::pass_start)) break;
        platform::sleep_us(RETRACE_QUIET_US);
        intervals_.record(platform::clock_us());
        retrace_.raise();
        platform::sleep_us(RETRACE_RAISED_US);
        if (leaves(PassPoint::after_raise)) break;
        bool built = false;
        if (cadence.step_due()) {
            // Without auto display the program shows its pages itself: the cadence stays.
            built = state_.auto_display.load() == 0 || step_.display_step();
            cadence.step_ran(built);
        }
        step_.count_display_pass();
        // A pass that built no picture has the time for the lock keys' round trip.
        if (!built && lock_key_sync_) lock_key_sync_();
    }
    shutdown_.shutdown_process(wake_waits_for_stop_);
}

}  // namespace tq
