#include "tests/e2e/rig/window_close.h"

#include "tests/e2e/rig/wait.h"

namespace tq::e2e {

namespace {

constexpr milliseconds CLOSE_POLL{2};

}  // namespace

std::ostream& operator<<(std::ostream& out, const CloseOutcome& outcome) {
    out << outcome.status << " after " << outcome.elapsed.count() << " ms";
    if (outcome.window_destroyed_before_exit) out << ", window destroyed before the exit";
    return out;
}

CloseOutcome close_window_and_wait(XSession& x, ProgramRun& run, WindowId window,
                                   std::chrono::milliseconds bound) {
    x.watch_destruction(window);
    const auto start = std::chrono::steady_clock::now();
    x.send_close_request(window);
    CloseOutcome outcome;
    wait_until(
        [&] {
            outcome.status = run.wait_exit(milliseconds{0});
            if (!outcome.status.running()) return true;
            // The server destroys a client's windows only after the client's connection
            // closed, which the kernel does after the process gave up its file table.
            if (x.window_destroyed(window) && run.holds_open_files()) {
                outcome.window_destroyed_before_exit = true;
            }
            return false;
        },
        bound, CLOSE_POLL);
    outcome.elapsed =
        std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
    return outcome;
}

}  // namespace tq::e2e
