#include "runtime/platform/clock.h"

#include <time.h>

namespace tq::platform {

namespace {

std::int64_t monotonic_us() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// Read while the process starts, before main; constant afterwards.
const std::int64_t PROCESS_START_US = monotonic_us();

}  // namespace

std::int64_t clock_us() { return monotonic_us() - PROCESS_START_US; }

std::int64_t clock_ms() { return clock_us() / 1000; }

// The precise calendar, not time()'s, which turns to the next second only at the next
// scheduler tick, milliseconds after the real edge.
std::int64_t SystemClock::calendar_seconds() const {
    timespec now{};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) return -1;
    return static_cast<std::int64_t>(now.tv_sec);
}

void SystemClock::sleep_us(std::int64_t us) const {
    const timespec duration{static_cast<time_t>(us / 1000000),
                            static_cast<long>(us % 1000000) * 1000};
    nanosleep(&duration, nullptr);
}

std::optional<std::int32_t> SystemClock::local_second_of_day(std::int64_t calendar_seconds) const {
    const auto t = static_cast<time_t>(calendar_seconds);
    tm local{};
    if (localtime_r(&t, &local) == nullptr) return std::nullopt;
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

}  // namespace tq::platform
