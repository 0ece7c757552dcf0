// A test program for the message boxes: once its window exists it runs one statement that
// fails, then prints "continued" and ends the program in order. The first argument picks
// the failure: "divide" divides by zero, anything else raises error 5 at line 36.
#include <cstdio>
#include <string_view>

#include "runtime/app/runtime.h"
#include "runtime/core/fpe_signal.h"
#include "runtime/platform/process.h"

namespace {

constexpr std::uint32_t FAILING_LINE = 36;
constexpr int POLL_MS = 10;
// The window gets its owner id for the boxes just after window_exists is set.
constexpr int SETTLE_MS = 500;

// The fault itself is under test, so the sanitizer's own check must not report it first.
[[gnu::no_sanitize("integer-divide-by-zero")]] int divide(int a, int b) {
    volatile int dividend = a;
    volatile int divisor = b;
    return dividend / divisor;
}

void run_failing_statement(const tq::ProgramServices& rt, bool by_division) {
    tq::install_fpe_signal(rt.errors);
    while (rt.state.window_exists.load() == 0) {
        tq::platform::sleep_ms(POLL_MS);
        if (rt.state.event_pending.load() != 0) rt.errors.statement_check(0);
    }
    tq::platform::sleep_ms(SETTLE_MS);

    if (by_division) {
        std::printf("quotient %d\n", divide(1, 0));
    } else {
        rt.errors.raise_error(5);
    }
    if (rt.state.event_pending.load() != 0) rt.errors.statement_check(FAILING_LINE);

    std::puts("continued");
    std::fflush(stdout);
    rt.state.end_request.store(1);
    rt.shutdown.end_program_thread();
}

}  // namespace

int main(int argc, char** argv) {
    // Lives until the process ends from the display-loop thread; never destroyed.
    auto* runtime = new tq::Runtime();
    const bool by_division = argc == 2 && std::string_view(argv[1]) == "divide";
    runtime->start(argc, argv, [by_division](const tq::ProgramServices& rt) {
        run_failing_statement(rt, by_division);
    });
}
