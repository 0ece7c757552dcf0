#include "runtime/devices/timer.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "runtime/platform/word_wait.h"

namespace tq {

double timer_seconds(std::uint32_t clock_ms_low, const TimerOrigin& origin) {
    // Unsigned subtraction stays right when the low 32 bits have wrapped since the origin, as long
    // as elapsed time plus origin_day_ms is below 2^32. The remainder starts again from 0 at
    // midnight.
    const std::uint32_t ms =
        (clock_ms_low - origin.origin_clock_ms + origin.origin_day_ms) % MS_PER_DAY;
    const double seconds = static_cast<double>(ms) / 1000.0;
    // One second is 18.2 ticks, which rounds to 18 and reads as about 0.989.
    const double ticks = std::nearbyint(seconds * TIMER_TICKS_PER_SECOND);
    return static_cast<double>(static_cast<float>(ticks / TIMER_TICKS_PER_SECOND));
}

double timer_span_s(double start_s, double end_s) {
    // Exact in double precision: both readings are single-precision values below a day.
    const double difference = end_s - start_s;
    return difference < 0.0 ? difference + TIMER_DAY_S : difference;
}

Timer::Timer(FrameState& state, ErrorTrap& errors, const platform::Clock& clock,
             std::atomic<std::uint32_t>& sleep_break)
    : state_(state), errors_(errors), clock_(clock), sleep_break_(sleep_break) {}

void Timer::capture_timer_origin() {
    const std::int64_t t0 = clock_.calendar_seconds();
    std::int64_t t1 = 0;
    if (t0 != -1) {
        // A calendar that does not move (a frozen or faked clock) gets the second it shows.
        // The wait is bounded by the system's timer, not by a clock, which may stand still
        // too, nor by a count of sleeps, which may each run long.
        const std::unique_ptr<platform::RealTimeBound> bound =
            clock_.bound_real_time(ORIGIN_WAIT_LIMIT_MS);
        t1 = clock_.calendar_seconds();
        while (t1 == t0 && !bound->passed()) {
            clock_.sleep_us(ORIGIN_POLL_US);
            t1 = clock_.calendar_seconds();
        }
    }
    origin_.origin_clock_ms = static_cast<std::uint32_t>(clock_.elapsed_ms());
    const auto second_of_day = clock_.local_second_of_day(t1);
    origin_.origin_day_ms = second_of_day ? static_cast<std::uint32_t>(*second_of_day) * 1000u : 0u;
}

double Timer::timer_read() {
    if (state_.error_pending()) return 0.0;
    return timer_seconds(static_cast<std::uint32_t>(clock_.elapsed_ms()), origin_);
}

void Timer::sleep_wait() { wait_for_key(std::nullopt); }

void Timer::sleep_wait_for(int most_ms) { wait_for_key(clock_.elapsed_ms() + most_ms); }

void Timer::wait_for_key(std::optional<std::int64_t> deadline_ms) {
    if (state_.error_pending()) return;
    // Cleared first, so that a key-down from before this wait does not end it.
    sleep_break_.store(0);
    for (;;) {
        errors_.statement_check(0);
        if (sleep_break_.load() != 0) return;
        if (state_.stop_request.load() != 0) return;
        // A key-down wakes the wait at once; the stop is looked at every SLEEP_STOP_POLL_MS.
        std::int64_t sleep_ms = SLEEP_STOP_POLL_MS;
        if (deadline_ms) {
            const std::int64_t left_ms = *deadline_ms - clock_.elapsed_ms();
            if (left_ms <= 0) return;
            sleep_ms = std::min(sleep_ms, left_ms);
        }
        // Sleeps only while the word is still 0, so a key-down that lands after the check above is
        // not missed.
        platform::wait_while_word_is(sleep_break_, 0, static_cast<int>(sleep_ms));
    }
}

}  // namespace tq
