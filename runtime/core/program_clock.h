// The program's own running time: real time less the time Pause held the program thread.
// The status port measures a raise's raised part in it, so that a pause between a frame's
// two retrace waits does not change which of them the next raise ends; the report of a run
// gives the time paused.
//
// THREADING: program thread only (statement_check holds the pauses, the status port reads
// the time), so plain fields suffice.
#pragma once

#include <cstdint>

#include "runtime/platform/clock.h"

namespace tq {

class ProgramClock {
  public:
    explicit ProgramClock(const platform::Clock& clock) : clock_(clock) {}

    std::int64_t running_us() const { return clock_.elapsed_us() - paused_us_; }
    // Total time held by Pause so far.
    std::int64_t paused_us() const { return paused_us_; }

    // Around a pause that statement_check holds the program for.
    void pause_began() { pause_began_us_ = clock_.elapsed_us(); }
    void pause_ended() { paused_us_ += clock_.elapsed_us() - pause_began_us_; }

  private:
    const platform::Clock& clock_;
    std::int64_t paused_us_ = 0;
    std::int64_t pause_began_us_ = 0;
};

}  // namespace tq
