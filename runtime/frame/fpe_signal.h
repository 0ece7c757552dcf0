// Arithmetic faults of the program, such as an integer division by zero, become the fatal
// error 11 ("Division by zero") instead of killing the process without a word.
//
// THREADING: install_fpe_signal runs once on the program thread before its first statement.
// on_fpe_signal then runs as the SIGFPE handler on whichever thread faulted (the program
// thread in this system) and never returns: raise_error(11) ends the process.
#pragma once

#include "runtime/frame/error_trap.h"

namespace tq {

// Makes `trap` the one the handler reports to and installs on_fpe_signal for SIGFPE.
void install_fpe_signal(ErrorTrap& trap);

void on_fpe_signal(int signal_number);

}  // namespace tq
