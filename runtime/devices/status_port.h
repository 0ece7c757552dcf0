// The emulated input status register of the graphics adapter (port 986, &H3DA) and the
// wait on a port. Its retrace bit follows the display loop's raises (retrace_signal.h).
//
// THREADING: read_port and wait_port run on the program thread. The display loop raises
// both retrace flags and lowers retrace_active; a status read only clears retrace_pending.
// A raise landing between the read's test and its clear is absorbed by that read, which
// reports the retrace anyway, so single loads and stores suffice.
#pragma once

#include <cstdint>

#include "runtime/devices/retrace_signal.h"
#include "runtime/core/error_trap.h"
#include "runtime/core/frame_state.h"

namespace tq {

inline constexpr std::int32_t STATUS_PORT = 986;
inline constexpr std::int32_t RETRACE_BIT = 8;
inline constexpr int PORT_POLL_MS = 1;

class StatusPort {
  public:
    StatusPort(ErrorTrap& errors, RetraceSignal& retrace);

    // Reports the retrace once per raise, and every time while the raised part of a pass
    // lasts. Does not obey a pending error: only wait_port looks.
    std::int32_t read_port(std::int32_t port);
    // Polls the port every millisecond until (value XOR xor_mask) AND and_mask is nonzero
    // (the xor only when `given` is nonzero), the port is not emulated, or the program stops.
    void wait_port(std::int32_t port, std::int32_t and_mask, std::int32_t xor_mask,
                   std::int32_t given);

    // Set by the last read_port when it met a port that is not emulated.
    bool port_unsupported() const { return port_unsupported_ != 0; }

  private:
    ErrorTrap& errors_;
    FrameState& state_;
    RetraceSignal& retrace_;
    std::int32_t port_unsupported_ = 0;
};

}  // namespace tq
