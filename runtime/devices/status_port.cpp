#include "runtime/devices/status_port.h"

#include "runtime/core/error_messages.h"
#include "runtime/platform/process.h"

namespace tq {

namespace {

bool outside_port_range(std::int32_t port) { return port > 65535 || port < -65536; }
bool outside_mask_range(std::int32_t mask) { return mask > 65535 || mask < -32768; }

}  // namespace

StatusPort::StatusPort(ErrorTrap& errors, RetraceSignal& retrace)
    : errors_(errors), state_(errors.state()), retrace_(retrace) {}

std::int32_t StatusPort::read_port(std::int32_t port) {
    port_unsupported_ = 0;
    if (outside_port_range(port)) {
        errors_.raise_error(OVERFLOW_ERROR);
        return 0;
    }
    port &= 65535;
    if (port == STATUS_PORT) {
        // A raise is reported once as pending and once more while it is still active, so
        // that a frame's second wait can end within the retrace its first wait saw. Reporting
        // the raised part on every read would let a program whose frames take microseconds
        // run hundreds of frames through one retrace instead of being paced by it.
        if (retrace_.retrace_pending.load() != 0) {
            retrace_.retrace_pending.store(0);
            return RETRACE_BIT;
        }
        std::int32_t raised = RETRACE_ACTIVE_RAISED;
        return retrace_.retrace_active.compare_exchange_strong(raised, RETRACE_ACTIVE_REPORTED)
                   ? RETRACE_BIT
                   : 0;
    }
    // The palette read-back and keyboard ports are not emulated either: nothing here reads
    // them, and a wait on them should end rather than hang.
    port_unsupported_ = 1;
    return 0;
}

void StatusPort::wait_port(std::int32_t port, std::int32_t and_mask, std::int32_t xor_mask,
                           std::int32_t given) {
    if (state_.error_pending()) return;
    if (outside_port_range(port)) {
        errors_.raise_error(OVERFLOW_ERROR);
        return;
    }
    port &= 65535;
    if (outside_mask_range(and_mask)) {
        errors_.raise_error(OVERFLOW_ERROR);
        return;
    }
    and_mask &= 255;
    if (given != 0 && outside_mask_range(xor_mask)) {
        errors_.raise_error(OVERFLOW_ERROR);
        return;
    }
    xor_mask &= 255;
    for (;;) {
        std::int32_t value = read_port(port);
        if (given != 0) value ^= xor_mask;
        if ((value & and_mask) != 0) return;
        if (port_unsupported_ != 0) return;
        if (state_.stop_request.load() != 0) return;
        platform::sleep_ms(PORT_POLL_MS);
    }
}

}  // namespace tq
