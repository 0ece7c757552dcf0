// How the program thread and the process end. The real implementation is Shutdown;
// unit tests substitute one that unwinds instead of exiting.
#pragma once

namespace tq {

class ProcessExit {
  public:
    virtual ~ProcessExit() = default;
    // Ends the process with the status, from any thread, without running static clean-up.
    [[noreturn]] virtual void end_process(int status) = 0;
    // Program thread only: records that the thread has finished and parks it until the
    // process ends.
    [[noreturn]] virtual void end_program_thread() = 0;
};

}  // namespace tq
