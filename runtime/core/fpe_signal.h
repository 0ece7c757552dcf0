// Arithmetic faults of the program, such as an integer division by zero, become the fatal
// error 11 ("Division by zero") instead of killing the process without a word.
//
// THREADING: install_fpe_signal runs on the program thread before its first statement; it
// starts a small reporter thread that waits for a fault. on_fpe_signal runs as the SIGFPE
// handler on the thread that faulted (the program thread in this system): a handler may
// only make async-signal-safe calls, so it wakes the reporter, which shows the box through
// raise_error(11) and ends the process, while the faulting thread waits. Neither returns.
#pragma once

#include "runtime/core/error_trap.h"

namespace tq {

// Makes `trap` the one faults are reported to and installs on_fpe_signal for SIGFPE. A
// second call only changes the trap.
void install_fpe_signal(ErrorTrap& trap);

void on_fpe_signal(int signal_number);

}  // namespace tq
