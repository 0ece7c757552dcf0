#include "tests/e2e/rig/window_close.h"

#include "tests/e2e/rig/wait.h"

namespace tq::e2e {

namespace {

constexpr milliseconds CLOSE_POLL{2};
// How long past its bound a program is still watched: an end after this is not told from none.
constexpr int LATE_LOOK_BOUNDS = 1;

}  // namespace

std::ostream& operator<<(std::ostream& out, const CloseOutcome& outcome) {
    if (outcome.status.running()) {
        out << "never ended: still running " << outcome.elapsed.count()
            << " ms after the close request (the close was lost)";
    } else if (outcome.elapsed > outcome.bound) {
        out << "ended late: " << outcome.status << " " << outcome.elapsed.count()
            << " ms after the close request, past its bound of " << outcome.bound.count() << " ms";
    } else {
        out << outcome.status << " " << outcome.elapsed.count() << " ms after the close request";
    }
    if (outcome.window_destroyed_before_exit) out << ", window destroyed before the exit";
    return out;
}

CloseOutcome close_window_and_wait(XSession& x, ProgramRun& run, WindowId window,
                                   std::chrono::milliseconds bound) {
    x.watch_destruction(window);
    const auto start = std::chrono::steady_clock::now();
    x.send_close_request(window);
    CloseOutcome outcome;
    outcome.bound = bound;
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
        bound * (1 + LATE_LOOK_BOUNDS), CLOSE_POLL);
    outcome.elapsed =
        std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
    return outcome;
}

}  // namespace tq::e2e
