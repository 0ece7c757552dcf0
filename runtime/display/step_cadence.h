// Which display passes run the display step: one in DISPLAY_PASSES_PER_STEP, for the picture
// rate, except that a step which built nothing is followed by one at the very next pass, and
// later steps count from the last one. A program that draws on one retrace and erases on the
// next (two passes a frame) is otherwise sampled at the same point of every frame: one late
// frame moves the samples into its erased half for good, and the window stays black while
// the program animates. A step that finds the page as it was tries the other half instead.
//
// THREADING: the display loop's own, on the display-loop thread.
#pragma once

#include "runtime/core/retrace_timing.h"

namespace tq {

class StepCadence {
  public:
    // A new pass begins: whether it runs the display step.
    bool step_due() {
        ++passes_since_step_;
        return !last_step_built_ || passes_since_step_ >= DISPLAY_PASSES_PER_STEP;
    }
    // The step ran on this pass; `built`: it finished a picture.
    void step_ran(bool built) {
        passes_since_step_ = 0;
        last_step_built_ = built;
    }

  private:
    // The first pass runs the step.
    int passes_since_step_ = DISPLAY_PASSES_PER_STEP - 1;
    bool last_step_built_ = true;
};

}  // namespace tq
