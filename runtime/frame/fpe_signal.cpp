#include "runtime/frame/fpe_signal.h"

#include <atomic>
#include <csignal>

#include "runtime/platform/process.h"

namespace tq {

namespace {

// A signal handler has no context, so the trap it reports to is reached from here.
std::atomic<ErrorTrap*> fpe_trap{nullptr};

constexpr std::int32_t DIVISION_BY_ZERO = 11;

}  // namespace

void install_fpe_signal(ErrorTrap& trap) {
    fpe_trap.store(&trap);
    std::signal(SIGFPE, on_fpe_signal);
}

void on_fpe_signal(int /*signal_number*/) {
    if (ErrorTrap* trap = fpe_trap.load()) trap->raise_error(DIVISION_BY_ZERO);
    // Returning would run the faulting instruction again, for ever.
    platform::exit_process(0);
}

}  // namespace tq
