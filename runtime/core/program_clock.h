// The program's own running time: real time less the time Pause held the program thread.
// The status port measures a raise's raised part in it, so that a pause between a frame's
// two retrace waits does not change which of them the next raise ends. It also books the
// retrace raises that came while Pause held the program, so that the port counts only the
// raises the program's own work took; the report of a run gives both apart.
//
// THREADING: program thread only (statement_check holds the pauses, the status port reads
// the time), so plain fields suffice; the raise count it reads is the retrace's atomic.
#pragma once

#include <cstdint>

#include "runtime/core/raise_count.h"
#include "runtime/platform/clock.h"

namespace tq {

class ProgramClock {
  public:
    ProgramClock(const platform::Clock& clock, const RaiseCount& raises)
        : clock_(clock), raises_(raises) {}

    std::int64_t running_us() const { return clock_.elapsed_us() - paused_us_; }
    // Total time held by Pause so far.
    std::int64_t paused_us() const { return paused_us_; }
    // Total retrace raises that came while Pause held the program.
    std::uint64_t raises_in_pauses() const { return raises_in_pauses_; }

    // Around a pause that statement_check holds the program for.
    void pause_began() {
        pause_began_us_ = clock_.elapsed_us();
        raises_at_pause_ = raises_.raise_count();
    }
    void pause_ended() {
        paused_us_ += clock_.elapsed_us() - pause_began_us_;
        raises_in_pauses_ += raises_between(raises_at_pause_, raises_.raise_count());
    }

  private:
    const platform::Clock& clock_;
    const RaiseCount& raises_;
    std::int64_t paused_us_ = 0;
    std::int64_t pause_began_us_ = 0;
    std::uint64_t raises_in_pauses_ = 0;
    std::uint32_t raises_at_pause_ = 0;
};

}  // namespace tq
