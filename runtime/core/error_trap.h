// The statement error trap: runtime operations raise numbered errors instead of throwing,
// every later operation of the statement does nothing (FrameState::error_pending), and the
// check after the statement reports the error.
//
// THREADING: raise_error, statement_check and report_error run on the program thread; an
// arithmetic fault's raise_error(11), which is fatal and ends the process, runs on the fault
// reporter's thread while the program thread waits in the signal handler, or in the handler
// itself when there is no reporter (fpe_signal.h). They share only FrameState's atomics.
#pragma once

#include <cstdint>

#include "runtime/core/frame_state.h"
#include "runtime/core/process_exit.h"
#include "runtime/core/program_clock.h"
#include "runtime/platform/dialogs.h"

namespace tq {

// A pause held at a statement check looks this often for its end or the stop.
inline constexpr int PAUSE_POLL_MS = 10;

class ErrorTrap {
  public:
    ErrorTrap(FrameState& state, Dialogs& dialogs, ProcessExit& exit, ProgramClock& clock);

    // Records the first error of the statement; fatal codes end the process at once.
    void raise_error(std::int32_t code);

    // Runs after a statement whenever event_pending is set, and from waits with line 0:
    // obeys a pause and the stop request (program_life.h), then reports a pending error.
    void statement_check(std::uint32_t line);

  private:
    void report_error();

    FrameState& state_;
    Dialogs& dialogs_;
    ProcessExit& exit_;
    ProgramClock& clock_;
};

}  // namespace tq
