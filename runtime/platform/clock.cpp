#include "runtime/platform/clock.h"

#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

namespace tq::platform {

namespace {

std::int64_t monotonic_us() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// A one-shot timer of the kernel's, which counts real time whatever a faked clock reads.
class KernelTimerBound final : public RealTimeBound {
  public:
    explicit KernelTimerBound(std::int64_t ms)
        : fd_(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)) {
        itimerspec span{};
        span.it_value = {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000};
        if (fd_ >= 0 && timerfd_settime(fd_, 0, &span, nullptr) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~KernelTimerBound() override {
        if (fd_ >= 0) close(fd_);
    }
    KernelTimerBound(const KernelTimerBound&) = delete;
    KernelTimerBound& operator=(const KernelTimerBound&) = delete;

    bool passed() const override {
        itimerspec left{};
        if (fd_ < 0 || timerfd_gettime(fd_, &left) != 0) return true;
        return left.it_value.tv_sec == 0 && left.it_value.tv_nsec == 0;
    }

  private:
    int fd_;
};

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

std::unique_ptr<RealTimeBound> SystemClock::bound_real_time(std::int64_t ms) const {
    return std::make_unique<KernelTimerBound>(ms);
}

std::optional<std::int32_t> SystemClock::local_second_of_day(std::int64_t calendar_seconds) const {
    const auto t = static_cast<time_t>(calendar_seconds);
    tm local{};
    if (localtime_r(&t, &local) == nullptr) return std::nullopt;
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

}  // namespace tq::platform
