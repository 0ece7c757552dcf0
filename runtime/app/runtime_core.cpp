#include "runtime/app/runtime_core.h"

namespace tq {

RuntimeCore::RuntimeCore(const CoreOutside& outside)
    : process_exit(outside.exit != nullptr ? *outside.exit : shutdown),
      program_clock(outside.clock),
      errors(state, outside.dialogs, process_exit, program_clock),
      timer(errors, outside.clock, sleep_break),
      refresh(screen, handshake, frames, outside.dialogs),
      keyboard(state, sleep_break, window, outside.key_states) {}

}  // namespace tq
