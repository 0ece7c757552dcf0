// The runtime's one clock, and the calendar readings that align it with the time of day.
//
// THREADING: clock_ms() keeps no state of its own and may be called from any thread.
// A Clock object is read by the thread that owns its user (the timer: the main thread at
// start-up, then the program thread); a RealTimeBound by the thread that asked for it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

namespace tq::platform {

// Milliseconds of real time since the process started. Counts while the process sleeps,
// unlike the processor time that the C library's clock() gives on Linux.
std::int64_t clock_ms();
// The same clock in microseconds.
std::int64_t clock_us();

// A span of real time kept by the system's own timer, whatever the clocks read: a faked
// clock may stand still or crawl, and sleeps may run long.
class RealTimeBound {
  public:
    virtual ~RealTimeBound() = default;
    virtual bool passed() const = 0;
};

// What the timer reads: elapsed time, the calendar and the local time of day. Tests
// substitute one that is set to a chosen moment.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual std::int64_t elapsed_ms() const = 0;
    virtual std::int64_t elapsed_us() const = 0;
    // Whole seconds of calendar time; -1 when the system has none.
    virtual std::int64_t calendar_seconds() const = 0;
    // Seconds since local midnight at a calendar time; nullopt when it cannot be converted.
    virtual std::optional<std::int32_t> local_second_of_day(
        std::int64_t calendar_seconds) const = 0;
    // Sleeps about `us` microseconds of real time, for a wait that reads this clock.
    virtual void sleep_us(std::int64_t us) const = 0;
    // A bound that passes `ms` of real time from now; passed at once when the system has no
    // timer to give.
    virtual std::unique_ptr<RealTimeBound> bound_real_time(std::int64_t ms) const = 0;
};

class SystemClock final : public Clock {
  public:
    std::int64_t elapsed_ms() const override { return clock_ms(); }
    std::int64_t elapsed_us() const override { return clock_us(); }
    std::int64_t calendar_seconds() const override;
    std::optional<std::int32_t> local_second_of_day(std::int64_t calendar_seconds) const override;
    void sleep_us(std::int64_t us) const override;
    std::unique_ptr<RealTimeBound> bound_real_time(std::int64_t ms) const override;
};

}  // namespace tq::platform
