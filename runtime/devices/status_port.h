// The emulated input status register of the graphics adapter (port 986, &H3DA) and the
// wait on a port. Its retrace bit follows the display loop's raises (retrace_signal.h).
//
// How a status read reports the retrace:
// - A raise since the raise last reported is pending: the read reports it and it is no
//   longer pending (the first report).
// - The raised part: the next read also reports it if it comes within RETRACE_RAISED_US of
//   the program's own running time after the first report (the second report). Measured
//   from the first report, not from the raise, so that how late the waiting thread wakes
//   does not matter; in running time, so that a pause in between does not either. It comes
//   before a newer pending raise, which then stays pending for the read after.
// - A raise made before the program's first status read is not reported: there was no
//   earlier read for it to have come since.
// So a frame of the form draw, wait, erase, wait spends each interval with its picture drawn:
// the first wait sleeps until a raise and the second ends at once on the raised part. A
// frame made late can turn that over for good: the second wait then sleeps, and the first
// ends at once, its drawing erased within the raised part. A second report is therefore told
// to the one who keeps the page it ends (SecondReportListener), before the program goes on.
//
// THREADING: read_port and wait_port run on the program thread, and so does everything the
// reads keep. The display loop only raises; a waiting program thread sleeps until a raise
// wakes it (or a stop, which the shutdown wakes it for) and never holds anything.
#pragma once

#include <cstdint>

#include "runtime/core/error_trap.h"
#include "runtime/core/flag_set.h"
#include "runtime/core/frame_state.h"
#include "runtime/core/program_clock.h"
#include "runtime/core/retrace_timing.h"
#include "runtime/devices/retrace_signal.h"

namespace tq {

inline constexpr std::int32_t STATUS_PORT = 986;
inline constexpr std::int32_t RETRACE_BIT = 8;
// A wait looks at the stop request at least this often, whatever wakes it.
inline constexpr int PORT_STOP_POLL_MS = 100;

// `given` flag of wait_port.
enum class WaitGiven : std::int32_t { none = 0, xor_mask = 1 };
template <>
inline constexpr bool is_flag<WaitGiven> = true;

// Told, on the program thread, of each second report: the page as it stands was finished
// within the raised part and may be changed the moment the read returns.
class SecondReportListener {
  public:
    virtual void second_report_given() = 0;

  protected:
    ~SecondReportListener() = default;
};

class StatusPort {
  public:
    StatusPort(FrameState& state, ErrorTrap& errors, ProgramClock& clock, RaiseSource& retrace,
               SecondReportListener* listener = nullptr);

    // Reports each raise of the retrace twice at most, as above. Does not obey a pending
    // error: only wait_port looks.
    std::int32_t read_port(std::int32_t port);
    // Reads the port until (value XOR xor_mask) AND and_mask is nonzero (the xor only when
    // given), the port is not emulated, or the program stops; between reads that can only
    // change with a raise (a read of 0) it sleeps until the next raise.
    void wait_port(std::int32_t port, std::int32_t and_mask, std::int32_t xor_mask,
                   FlagSet<WaitGiven> given);

    // Set by the last read_port when it met a port that is not emulated.
    bool port_unsupported() const { return port_unsupported_ != 0; }

    // How many raises the reads have reported so far, less those that came while Pause held
    // the program: a first report covers every raise since the one reported before. What a
    // run's frames cost is counted from it.
    std::uint32_t raises_reported() const { return raises_reported_; }

  private:
    std::int32_t read_status();

    FrameState& state_;
    ErrorTrap& errors_;
    ProgramClock& clock_;
    RaiseSource& retrace_;
    SecondReportListener* listener_;
    std::int32_t port_unsupported_ = 0;

    bool reads_started_ = false;
    std::uint32_t reported_raises_ = 0;  // raise_count at the last first report
    std::uint32_t raises_reported_ = 0;
    std::uint64_t raises_in_pauses_at_report_ = 0;  // the clock's count at the last first report
    bool second_report_owed_ = false;
    std::int64_t first_report_us_ = 0;  // running time of the last first report
};

}  // namespace tq
