#include "runtime/core/fpe_signal.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <system_error>
#include <thread>

#include "runtime/core/error_messages.h"
#include "runtime/platform/process.h"

namespace tq {

namespace {

// A signal handler has no context, so what it needs is reached from here; both are
// written once by install_fpe_signal before the handler is installed.
std::atomic<ErrorTrap*> fpe_trap{nullptr};
std::atomic<int> fault_pipe_write{-1};

void report_fault() {
    if (ErrorTrap* trap = fpe_trap.load()) trap->raise_error(DIVISION_BY_ZERO);
    platform::exit_process(0);  // raise_error(11) does not return; this is for a missing trap
}

void wait_for_fault(int read_end) {
    char byte = 0;
    while (read(read_end, &byte, 1) != 1) {
        if (errno != EINTR) {
            fault_pipe_write.store(-1);  // the handler reports on its own from now on
            return;
        }
    }
    report_fault();
}

}  // namespace

void install_fpe_signal(ErrorTrap& trap) {
    fpe_trap.store(&trap);
    if (fault_pipe_write.load() >= 0) return;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) == 0) {
        try {
            std::thread(wait_for_fault, fds[0]).detach();
            fault_pipe_write.store(fds[1]);
        } catch (const std::system_error&) {
            // Short of memory for its stack: the handler reports on its own instead.
            close(fds[0]);
            close(fds[1]);
        }
    }
    std::signal(SIGFPE, on_fpe_signal);
}

void on_fpe_signal(int /*signal_number*/) {
    const int write_end = fault_pipe_write.load();
    ssize_t written = -1;
    if (write_end >= 0) {
        const char byte = 1;
        do {
            written = write(write_end, &byte, 1);
        } while (written < 0 && errno == EINTR);
    }
    // Without the reporter, better a box shown from the handler than none.
    if (written != 1) report_fault();
    // Returning would run the faulting instruction again; the reporter ends the process.
    for (;;) pause();
}

}  // namespace tq
