// The display loop: the runtime's screen clock. A pass sleeps the retrace period's quiet
// part, raises the retrace, sleeps its raised part (retrace_timing.h), then runs the display
// step when the cadence says so (step_cadence.h: every second pass, starting with the first,
// and the pass after a step that built nothing), and synchronises the lock keys on every
// pass that built no picture. It leaves only into the shutdown, on a close or an end request
// (program_life.h).
//
// THREADING: run() is the body of the display-loop thread.
#pragma once

#include <functional>

#include "runtime/core/frame_state.h"
#include "runtime/core/shutdown.h"
#include "runtime/devices/raise_intervals.h"
#include "runtime/devices/retrace_signal.h"
#include "runtime/display/display_step.h"

namespace tq {

class DisplayLoop {
  public:
    DisplayLoop(FrameState& state, RetraceSignal& retrace, RaiseIntervals& intervals,
                DisplayStep& step, Shutdown& shutdown, std::function<void()> lock_key_sync,
                std::function<void()> wake_waits_for_stop);

    [[noreturn]] void run();

  private:
    FrameState& state_;
    RetraceSignal& retrace_;
    RaiseIntervals& intervals_;
    DisplayStep& step_;
    Shutdown& shutdown_;
    std::function<void()> lock_key_sync_;
    // Ends the retrace wait and the key wait once the stop is set, so that neither sleeps on.
    std::function<void()> wake_waits_for_stop_;
};

}  // namespace tq
