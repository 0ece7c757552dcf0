// Closing the program's window the way a window manager does, and watching what follows.
//
// THREADING: the test thread only.
#pragma once

#include <chrono>
#include <ostream>

#include "tests/e2e/rig/child_process.h"
#include "tests/e2e/rig/program_run.h"
#include "tests/e2e/rig/x_session.h"

namespace tq::e2e {

struct CloseOutcome {
    ExitStatus status;                     // "still running" when it never ended
    std::chrono::milliseconds elapsed{0};  // from the request to the exit, or to the last look
    std::chrono::milliseconds bound{0};    // the time it had
    // Ended, and within its bound: what a close must do, however busy the machine.
    bool ended_in_time() const { return !status.running() && elapsed <= bound; }
    // The window went while the process still held its files, so the program (or its
    // toolkit) destroyed it rather than the server at the process's end.
    bool window_destroyed_before_exit = false;
};

std::ostream& operator<<(std::ostream& out, const CloseOutcome& outcome);

// Sends WM_DELETE_WINDOW to `window` and waits up to `bound` for the program to end. One
// that has not ended by then is watched for a while longer, so that the outcome tells a
// late end (a slow machine) from none at all (a lost close).
CloseOutcome close_window_and_wait(XSession& x, ProgramRun& run, WindowId window,
                                   std::chrono::milliseconds bound);

}  // namespace tq::e2e
