#include "runtime/devices/timer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "tests/support/test_support.h"

namespace tq {
namespace {

// A clock stopped at a chosen moment: the calendar turns to the next second after a few
// readings, the local time of day is fixed. Real time, which the system's timer counts,
// passes only with the calendar's readings and the sleeps, each of which may run long.
class FakeClock : public platform::Clock {
  public:
    std::int64_t elapsed_ms() const override { return elapsed; }
    std::int64_t elapsed_us() const override { return elapsed * 1000; }
    std::int64_t calendar_seconds() const override {
        ++calendar_reads;
        elapsed += ms_per_calendar_read;
        real_us += ms_per_calendar_read * 1000;
        if (calendar == -1 || frozen) return calendar;
        return calendar_reads > 3 ? calendar + 1 : calendar;
    }
    std::optional<std::int32_t> local_second_of_day(std::int64_t t) const override {
        converted = t;
        return second_of_day;
    }
    void sleep_us(std::int64_t us) const override {
        ++sleeps;
        slept_us += us;
        real_us += us + sleep_overrun_us;
    }
    std::unique_ptr<platform::RealTimeBound> bound_real_time(std::int64_t ms) const override {
        struct Bound : platform::RealTimeBound {
            Bound(const std::int64_t& now_us, std::int64_t end_us) : now(now_us), end(end_us) {}
            bool passed() const override { return now >= end; }
            const std::int64_t& now;
            std::int64_t end;
        };
        return std::make_unique<Bound>(real_us, real_us + ms * 1000);
    }

    mutable std::int64_t elapsed = 5000;
    std::int64_t ms_per_calendar_read = 0;
    std::int64_t sleep_overrun_us = 0;
    bool frozen = false;  // the calendar never turns to the next second
    std::int64_t calendar = 1000;
    std::optional<std::int32_t> second_of_day;
    mutable int calendar_reads = 0;
    mutable int sleeps = 0;
    mutable std::int64_t slept_us = 0;
    mutable std::int64_t real_us = 0;
    mutable std::int64_t converted = -2;
};

using TimerFixture = testing::CoreFixtureOn<FakeClock>;

TEST(CaptureTimerOrigin, AlignsWithTheNextSecond) {
    // Guards against taking the origin mid-second, or the local time of the wrong second.
    TimerFixture f;
    f.clock.second_of_day = 12 * 3600;
    f.timer.capture_timer_origin();
    EXPECT_EQ(f.clock.calendar_reads, 4);
    EXPECT_EQ(f.clock.converted, 1001);
    EXPECT_EQ(f.timer.origin().origin_clock_ms, 5000u);
    EXPECT_EQ(f.timer.origin().origin_day_ms, 43200000u);
}

TEST(CaptureTimerOrigin, FallsBackWithoutCalendarOrLocalTime) {
    // Guards against spinning forever when there is no calendar time at all.
    TimerFixture f;
    f.clock.calendar = -1;
    f.timer.capture_timer_origin();
    EXPECT_EQ(f.clock.calendar_reads, 1);
    EXPECT_EQ(f.clock.converted, 0);
    EXPECT_EQ(f.timer.origin().origin_day_ms, 0u);
}

// Guards against start-up spinning for ever on a calendar that never moves, giving up before
// the next second can have come, or waiting longer than the bound of real time when the
// elapsed clock stands still too (a faked time) and every sleep runs long, as the sleeps of a
// busy machine do; and against a wait that spins instead of sleeping between its looks.
TEST(CaptureTimerOrigin, TakesAFrozenCalendarAsItIsAfterTwoSecondsOfRealTime) {
    const struct {
        const char* name;
        std::int64_t ms_per_calendar_read;
        std::int64_t sleep_overrun_us;
    } cases[] = {
        {"elapsed clock running", 10, 0},
        {"every clock frozen", 0, 0},
        {"every clock frozen, sleeps running long", 0, 140},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TimerFixture f;
        f.clock.frozen = true;
        f.clock.ms_per_calendar_read = c.ms_per_calendar_read;
        f.clock.sleep_overrun_us = c.sleep_overrun_us;
        f.clock.second_of_day = 12 * 3600;
        f.timer.capture_timer_origin();
        const std::int64_t look_us =
            c.ms_per_calendar_read * 1000 + ORIGIN_POLL_US + c.sleep_overrun_us;
        EXPECT_GE(f.clock.real_us, ORIGIN_WAIT_LIMIT_MS * 1000);
        EXPECT_LE(f.clock.real_us, ORIGIN_WAIT_LIMIT_MS * 1000 + 2 * look_us);
        // The second it began in, the first look, then one a sleep.
        EXPECT_EQ(f.clock.calendar_reads, f.clock.sleeps + 2);
        EXPECT_EQ(f.clock.slept_us, f.clock.sleeps * ORIGIN_POLL_US);
        EXPECT_EQ(f.clock.converted, 1000);
        EXPECT_EQ(f.timer.origin().origin_clock_ms, static_cast<std::uint32_t>(f.clock.elapsed));
        EXPECT_EQ(f.timer.origin().origin_day_ms, 43200000u);
    }
}

struct TimerCase {
    std::uint32_t origin_clock_ms, origin_day_ms, clock_ms;
    double seconds;
};

TEST(TimerSeconds, TickGridAndSinglePrecision) {
    // Guards against skipping the 18.2 Hz grid, the narrowing to single precision, the
    // midnight wrap, or the wrap of the clock's low 32 bits.
    const std::vector<TimerCase> cases = {
        {5000, 43200000, 5030, 43200.0546875},
        {0, 86399000, 973, 86400.0},
        {0, 86399000, 986, 86400.0},
        {0, 86399000, 999, 86400.0},
        {0, 86399000, 1000, 0.0},
        {0, 0, 0, 0.0},
        {0xFFFFFFF0u, 43200000, 14, 43200.0546875},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(timer_seconds(c.clock_ms, {c.origin_clock_ms, c.origin_day_ms}), c.seconds)
            << c.clock_ms;
    }
}

TEST(TimerRead, ReadsTheClockAgainstTheOriginUnlessAnErrorIsPending) {
    // Guards against the timer ignoring its origin or the pending-error rule.
    TimerFixture f;
    f.clock.second_of_day = 12 * 3600;
    f.timer.capture_timer_origin();
    f.clock.elapsed += 30;
    EXPECT_EQ(f.timer.timer_read(), 43200.0546875);
    f.state.pending_error.store(5);
    EXPECT_EQ(f.timer.timer_read(), 0.0);
}

struct SpanCase {
    const char* name;
    double start_s, end_s, span_s;
};

TEST(TimerSpan, ARunThatPassesMidnightTakesTheTimersDayIntoAccount) {
    // Guards against a run across midnight giving minus most of a day, and against a
    // correction that leaves the readings' grid or touches a span that did not pass midnight.
    const SpanCase cases[] = {
        {"within a day", 43200.0, 45069.8359375, 1869.8359375},
        {"from 23:34:10 to 00:16:18", 84850.109375, 978.4615478515625, 2528.3521728515625},
        {"from 23:59:59 to 00:00:01", 86399.0078125, 0.9890109896659851, 1.981198489665985},
        {"from the last tick of the day to the first", 86400.0, 0.05494505539536476,
         0.05494505539536476},
        {"both readings at midnight", 86400.0, 0.0, 0.0},
        {"no time at all", 5.0, 5.0, 0.0},
        {"all but a tick of a day", 0.0, 86400.0, 86400.0},
    };
    for (const SpanCase& c : cases) {
        EXPECT_EQ(timer_span_s(c.start_s, c.end_s), c.span_s) << c.name;
    }
}

TEST(TimerSpan, ReadingsAcrossMidnightAndADaylightSavingChangeGiveTheElapsedTime) {
    // Guards against a timed span that passes midnight, by the clock the timer started
    // with, coming out negative, and against a timer that follows the local time after its
    // start (a daylight-saving change at midnight moves it on by an hour).
    TimerFixture f;
    f.clock.second_of_day = 24 * 3600 - 2;  // 23:59:58
    f.timer.capture_timer_origin();
    f.clock.elapsed += 500;
    const double start_s = f.timer.timer_read();
    // Summer time begins at midnight: local time goes from 23:59:59 to 01:00:00.
    f.clock.second_of_day = 3600;
    f.clock.converted = -2;
    constexpr std::int64_t RUN_MS = 42 * 60 * 1000;
    f.clock.elapsed += RUN_MS;
    const double end_s = f.timer.timer_read();
    EXPECT_EQ(f.clock.converted, -2) << "the local time was looked at again";
    EXPECT_LT(end_s, start_s);
    const double span_s = timer_span_s(start_s, end_s);
    EXPECT_NEAR(span_s, RUN_MS / 1000.0, 1 / TIMER_TICKS_PER_SECOND);
    EXPECT_EQ(span_s, end_s - start_s + TIMER_DAY_S) << "off the readings' grid";
}

TEST(SleepWait, EndsAtAKeyDownDuringIt) {
    // Guards against the wait missing a key-down that another thread reports.
    TimerFixture f;
    std::atomic<bool> done{false};
    std::thread keys([&] {
        for (int i = 0; i < 500 && !done.load(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            f.sleep_break.store(1);
        }
        if (!done.load()) f.state.stop_request.store(1);
    });
    EXPECT_NO_THROW(f.timer.sleep_wait());
    done.store(true);
    keys.join();
    EXPECT_EQ(f.state.stop_request.load(), 0);
}

TEST(SleepWait, IgnoresAKeyBeforeItAndEndsAtTheStop) {
    // Guards against an old key ending the wait, and a stop not ending it.
    TimerFixture f;
    f.sleep_break.store(1);
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        f.state.stop_request.store(1);
    });
    EXPECT_THROW(f.timer.sleep_wait(), testing::ProgramThreadEnded);
    stopper.join();
    EXPECT_EQ(f.sleep_break.load(), 0);
}

TEST(SleepWait, TheShutdownsWakeEndsItAtOnce) {
    // Guards against a stop that the key wait sees only at its next look, up to
    // SLEEP_STOP_POLL_MS later: a close at the title took that much longer to obey. The
    // fastest of three tries, so that one slow wake of a loaded machine does not count.
    std::int64_t fastest_us = SLEEP_STOP_POLL_MS * 1000;
    for (int trial = 0; trial < 3; ++trial) {
        TimerFixture f;
        std::atomic<std::int64_t> stopped_at_us{0};
        std::thread shutdown([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            f.state.stop_request.store(1);
            stopped_at_us.store(platform::clock_us());
            f.wake_waits_for_stop();
        });
        EXPECT_THROW(f.timer.sleep_wait(), testing::ProgramThreadEnded);
        const std::int64_t ended_us = platform::clock_us();
        shutdown.join();
        fastest_us = std::min(fastest_us, ended_us - stopped_at_us.load());
    }
    EXPECT_LT(fastest_us, SLEEP_STOP_POLL_MS * 1000 / 4);
}

TEST(SleepWait, ReturnsAtOnceWhileAnErrorIsPending) {
    // Guards against a wait after an error clearing the key flag or blocking.
    TimerFixture f;
    f.state.pending_error.store(5);
    f.sleep_break.store(1);
    f.timer.sleep_wait();
    EXPECT_EQ(f.sleep_break.load(), 1);
}

TEST(SleepWaitFor, EndsAtItsTimeOrAtAKeyDownBefore) {
    // Guards against a wait with a time that still waits for a key (an unattended run would
    // stand at its title for ever), and one that lets a key go by until its time.
    struct Case {
        const char* name;
        int most_ms;
        std::optional<int> key_after_ms;
    };
    const Case cases[] = {
        {"no key: it ends at its time", 50, std::nullopt},
        {"a key ends it long before its time", 60000, 20},
    };
    // A wait that has not ended by then is given the stop, which fails the case.
    constexpr auto GIVE_UP = std::chrono::seconds(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::CoreFixture f;
        std::atomic<bool> ended{false};
        std::thread helper([&] {
            if (c.key_after_ms) {
                std::this_thread::sleep_for(std::chrono::milliseconds(*c.key_after_ms));
                f.keyboard.key_down('a');
            }
            const auto give_up = std::chrono::steady_clock::now() + GIVE_UP;
            while (!ended.load() && std::chrono::steady_clock::now() < give_up)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (!ended.load()) f.state.stop_request.store(1);
        });
        const std::int64_t began_ms = f.clock.elapsed_ms();
        EXPECT_NO_THROW(f.timer.sleep_wait_for(c.most_ms));
        const std::int64_t waited_ms = f.clock.elapsed_ms() - began_ms;
        ended.store(true);
        helper.join();
        EXPECT_EQ(f.state.stop_request.load(), 0) << "it needed the stop to end";
        if (!c.key_after_ms) {
            EXPECT_GE(waited_ms, c.most_ms) << "it ended before its time";
        }
    }
}

}  // namespace
}  // namespace tq
