#include "runtime/devices/status_port.h"

#include "runtime/core/error_messages.h"

namespace tq {

namespace {

bool outside_port_range(std::int32_t port) { return port > 65535 || port < -65536; }
bool outside_mask_range(std::int32_t mask) { return mask > 65535 || mask < -32768; }

}  // namespace

StatusPort::StatusPort(FrameState& state, ErrorTrap& errors, ProgramClock& clock,
                       RaiseSource& retrace, SecondReportListener* listener)
    : state_(state), errors_(errors), clock_(clock), retrace_(retrace), listener_(listener) {}

std::int32_t StatusPort::read_port(std::int32_t port) {
    port_unsupported_ = 0;
    if (outside_port_range(port)) {
        errors_.raise_error(OVERFLOW_ERROR);
        return 0;
    }
    port &= 65535;
    if (port == STATUS_PORT) return read_status();
    // The palette read-back and keyboard ports are not emulated either: nothing here reads
    // them, and a wait on them should end rather than hang.
    port_unsupported_ = 1;
    return 0;
}

std::int32_t StatusPort::read_status() {
    const std::uint32_t raises = retrace_.raise_count();
    if (!reads_started_) {
        reads_started_ = true;
        reported_raises_ = raises;
        raises_in_pauses_at_report_ = clock_.raises_in_pauses();
    }
    if (second_report_owed_) {
        second_report_owed_ = false;
        if (clock_.running_us() - first_report_us_ < RETRACE_RAISED_US) {
            if (listener_ != nullptr) listener_->second_report_given();
            return RETRACE_BIT;
        }
    }
    if (raises == reported_raises_) return 0;
    // Every raise of a pause since the last report came after it (the program was held, so
    // it read nothing in between) and is among those reported now: never more of them.
    const std::uint64_t raises_in_pauses = clock_.raises_in_pauses();
    raises_reported_ += raises_between(reported_raises_, raises) -
                        static_cast<std::uint32_t>(raises_in_pauses - raises_in_pauses_at_report_);
    raises_in_pauses_at_report_ = raises_in_pauses;
    reported_raises_ = raises;
    second_report_owed_ = true;
    first_report_us_ = clock_.running_us();
    return RETRACE_BIT;
}

void StatusPort::wait_port(std::int32_t port, std::int32_t and_mask, std::int32_t xor_mask,
                           FlagSet<WaitGiven> given) {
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
    if (given.has(WaitGiven::xor_mask) && outside_mask_range(xor_mask)) {
        errors_.raise_error(OVERFLOW_ERROR);
        return;
    }
    xor_mask &= 255;
    for (;;) {
        const std::int32_t status = read_port(port);
        const std::int32_t value = given.has(WaitGiven::xor_mask) ? status ^ xor_mask : status;
        if ((value & and_mask) != 0) return;
        if (port_unsupported_ != 0) return;
        if (state_.stop_request.load() != 0) return;
        // A read that reported the retrace is followed by one that reports it again or not
        // at all; only after a read of 0 does nothing change until the next raise.
        if (status == 0) retrace_.wait_for_raise_after(reported_raises_, PORT_STOP_POLL_MS);
    }
}

}  // namespace tq
