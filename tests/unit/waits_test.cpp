// Every wait of the program thread, measured as a user meets it: while it waits it must
// sleep (a wait that spins burns a core for the whole title screen or pause), and once its
// event or the stop comes it must end within its bound (a lost wake shows only as the
// wait's own timeout, far later).
#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include "runtime/platform/clock.h"
#include "runtime/platform/word_wait.h"
#include "tests/support/one_processor.h"
#include "tests/support/test_support.h"

namespace tq {
namespace {

using std::chrono::milliseconds;

// How long each wait is left waiting before its way out comes: half a period off the
// 100 ms timeouts of the waits, so that a lost wake that only the timeout ends shows.
constexpr milliseconds WAITING{250};
// The share of the waiting time a sleeping wait may spend on the processor: looks at its
// flags and sanitizer overhead, far below a spinning wait's whole.
constexpr double MOST_BUSY_SHARE = 0.1;
// A wait woken at once ends within this of its event; the waits that look every so often
// within their period and this.
constexpr std::int64_t WAKE_SLACK_US = 20000;
constexpr int TRIES = 3;
// A wait that has not ended this long after its way out is given the stop, so that the
// test fails instead of hanging.
constexpr milliseconds GIVE_UP{5000};

enum class WayOut { event, stop };
// Where the waiting thread and the one that ends its wait run: apart, or in turns on one
// processor, where a wake given before its change is lost every time.
enum class Processors { two, one };

struct WaitCase {
    const char* name;
    std::function<void(testing::CoreFixture&)> prepare;
    std::function<void(testing::CoreFixture&)> wait;  // on the waiting thread; may throw
    std::function<void(testing::CoreFixture&)> event;
    std::int64_t looks_every_us;  // 0 for a wait that is woken
};

void PrintTo(const WaitCase& c, std::ostream* out) { *out << c.name; }

std::int64_t thread_cpu_us() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

void key(testing::CoreFixture& f) { f.keyboard.key_down('a'); }

const WaitCase WAIT_CASES[] = {
    {"the retrace wait", [](testing::CoreFixture& f) { f.status_port.read_port(STATUS_PORT); },
     [](testing::CoreFixture& f) {
         f.status_port.wait_port(STATUS_PORT, RETRACE_BIT, 0, WaitGiven::none);
     },
     [](testing::CoreFixture& f) { f.retrace.raise(); }, 0},
    {"the retrace wait after a wait for the retrace to end",
     [](testing::CoreFixture& f) {
         f.status_port.read_port(STATUS_PORT);
         f.retrace.raise();
         f.status_port.wait_port(STATUS_PORT, RETRACE_BIT, 0, WaitGiven::none);
     },
     [](testing::CoreFixture& f) {
         f.status_port.wait_port(STATUS_PORT, RETRACE_BIT, RETRACE_BIT, WaitGiven::xor_mask);
         f.status_port.wait_port(STATUS_PORT, RETRACE_BIT, 0, WaitGiven::none);
     },
     [](testing::CoreFixture& f) { f.retrace.raise(); }, 0},
    {"the key wait", nullptr, [](testing::CoreFixture& f) { f.timer.sleep_wait(); }, key, 0},
    {"the pause", [](testing::CoreFixture& f) { f.keyboard.key_down(KEY_PAUSE); },
     [](testing::CoreFixture& f) { f.errors.statement_check(1); }, key, PAUSE_POLL_MS * 1000},
    {"the end prompt", [](testing::CoreFixture& f) { f.set_mode9(); },
     [](testing::CoreFixture& f) { f.program_end.end_program(); }, key, END_PROMPT_POLL_MS * 1000},
};

struct Measured {
    double busy_share = 1.0;
    std::int64_t ended_after_us = 0;
    bool ended = false;
};

Measured measure(const WaitCase& c, WayOut way_out, Processors processors) {
    const int processor = testing::OnOneProcessor::first_allowed();
    std::optional<testing::OnOneProcessor> pinned;
    if (processors == Processors::one) pinned.emplace(processor);
    testing::CoreFixture f;
    if (c.prepare) c.prepare(f);
    std::atomic<bool> ended{false};
    std::atomic<std::int64_t> out_at_us{0};
    std::int64_t ended_at_us = 0;
    Measured m;
    std::thread waiting([&] {
        std::optional<testing::OnOneProcessor> waiter_pinned;
        if (processors == Processors::one) waiter_pinned.emplace(processor);
        const std::int64_t cpu_before = thread_cpu_us();
        const std::int64_t began_us = platform::clock_us();
        try {
            c.wait(f);
        } catch (const testing::ProgramThreadEnded&) {
        }
        const std::int64_t now_us = platform::clock_us();
        m.busy_share = static_cast<double>(thread_cpu_us() - cpu_before) /
                       static_cast<double>(std::max<std::int64_t>(1, now_us - began_us));
        ended_at_us = now_us;
        ended.store(true);
    });
    std::this_thread::sleep_for(WAITING);
    m.ended = !ended.load();  // a wait that ended before its way out is a fault too
    const auto give_way_out = [&] {
        if (way_out == WayOut::event) {
            c.event(f);
        } else {
            f.state.stop_request.store(1);  // as the shutdown does
            f.wake_waits_for_stop();
        }
    };
    if (processors == Processors::two) {
        out_at_us.store(platform::clock_us());
        give_way_out();
    } else {
        // From a thread that gives way to the one it wakes; timed from its end, since a loaded
        // processor may hold such a thread back for long before it gets there.
        std::thread([&] {
            testing::OnOneProcessor waker_pinned(processor);
            testing::give_way_to_woken_threads();
            give_way_out();
            out_at_us.store(platform::clock_us());
        }).join();
    }
    const auto deadline = std::chrono::steady_clock::now() + GIVE_UP;
    while (!ended.load() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(milliseconds{1});
    }
    if (!ended.load()) {
        m.ended = false;
        f.state.stop_request.store(1);
        f.wake_waits_for_stop();
    }
    waiting.join();
    m.ended_after_us = ended_at_us - out_at_us.load();
    return m;
}

// "the key wait" as TheKeyWait, for a test's name.
std::string camel_case(const char* words) {
    std::string name;
    bool word_start = true;
    for (const char ch : std::string(words)) {
        const auto c = static_cast<unsigned char>(ch);
        if (std::isalnum(c)) name += static_cast<char>(word_start ? std::toupper(c) : c);
        word_start = ch == ' ';
    }
    return name;
}

class WaitsTest : public ::testing::TestWithParam<WaitCase> {};

TEST_P(WaitsTest, SleepWhileWaitingAndEndPromptlyAtTheirEventOrTheStop) {
    const WaitCase& c = GetParam();
    for (const auto& [processors, way_out] :
         {std::pair{Processors::two, WayOut::event}, std::pair{Processors::two, WayOut::stop},
          std::pair{Processors::one, WayOut::event}, std::pair{Processors::one, WayOut::stop}}) {
        SCOPED_TRACE(way_out == WayOut::event ? "its event" : "the stop");
        SCOPED_TRACE(processors == Processors::one ? "waiter and waker on one processor"
                                                   : "on any processor");
        std::int64_t fastest_us = GIVE_UP.count() * 1000;
        double least_busy = 1.0;
        for (int attempt = 0; attempt < TRIES; ++attempt) {
            const Measured m = measure(c, way_out, processors);
            ASSERT_TRUE(m.ended) << "it ended before its way out came, or not at all";
            fastest_us = std::min(fastest_us, m.ended_after_us);
            least_busy = std::min(least_busy, m.busy_share);
        }
        EXPECT_LT(least_busy, MOST_BUSY_SHARE) << "it kept the processor busy while waiting";
        EXPECT_LT(fastest_us, c.looks_every_us + WAKE_SLACK_US)
            << "it ended long after its way out came";
    }
}

INSTANTIATE_TEST_SUITE_P(ProgramThread, WaitsTest, ::testing::ValuesIn(WAIT_CASES),
                         [](const ::testing::TestParamInfo<WaitCase>& info) {
                             return camel_case(info.param.name);
                         });

// The order of every waker of a futex word: the change, then the wake. A wake given first
// lets its waiter look before the change, find the word as it was and sleep again, through the
// change, to its timeout. Each waker runs on a thread that gives way to the waiter it wakes on
// one processor, so that the waiter always looks between the wake and what follows it.
struct WakeCase {
    const char* name;
    // The waiter's sleep while the word holds what it held before the waker ran.
    std::function<void(testing::CoreFixture&, std::uint32_t seen, int timeout_ms)> sleep;
    std::function<std::uint32_t(testing::CoreFixture&)> word;
    std::function<void(testing::CoreFixture&)> wake;
};

void sleep_on_break(testing::CoreFixture& f, std::uint32_t seen, int timeout_ms) {
    platform::wait_while_word_is(f.sleep_break, seen, timeout_ms);
}

const WakeCase WAKE_CASES[] = {
    {"a raise",
     [](testing::CoreFixture& f, std::uint32_t seen, int ms) {
         f.retrace.wait_for_raise_after(seen, ms);
     },
     [](testing::CoreFixture& f) { return f.retrace.raise_count(); },
     [](testing::CoreFixture& f) { f.retrace.raise(); }},
    {"the retrace's stop",
     [](testing::CoreFixture& f, std::uint32_t seen, int ms) {
         f.retrace.wait_for_raise_after(seen, ms);
     },
     [](testing::CoreFixture& f) { return f.retrace.raise_count(); },
     [](testing::CoreFixture& f) { f.retrace.stop(); }},
    {"a key", sleep_on_break, [](testing::CoreFixture& f) { return f.sleep_break.load(); },
     [](testing::CoreFixture& f) { f.keyboard.key_down('a'); }},
    {"the stop's break of a sleep", sleep_on_break,
     [](testing::CoreFixture& f) { return f.sleep_break.load(); },
     [](testing::CoreFixture& f) { f.wake_waits_for_stop(); }},
};

void PrintTo(const WakeCase& c, std::ostream* out) { *out << c.name; }

// Long enough that a second sleep which began shows as one that never ends.
constexpr int WAITER_SLEEP_MS = 60000;
// A second sleep that the change should have made impossible, or that a lost wake began:
// it has not ended this long after the waker finished.
constexpr milliseconds SECOND_SLEEP_BOUND{5000};
constexpr int WAKE_TRIES = 5;

class WakeOrderTest : public ::testing::TestWithParam<WakeCase> {};

TEST_P(WakeOrderTest, TheWakerChangesTheWordBeforeItWakes) {
    const WakeCase& c = GetParam();
    const int processor = testing::OnOneProcessor::first_allowed();
    for (int attempt = 0; attempt < WAKE_TRIES; ++attempt) {
        testing::CoreFixture f;
        const std::uint32_t seen = c.word(f);
        std::atomic<bool> second_sleep_ended{false};
        std::thread waiter([&] {
            testing::OnOneProcessor pinned(processor);
            c.sleep(f, seen, WAITER_SLEEP_MS);  // ended by the wake
            c.sleep(f, seen, WAITER_SLEEP_MS);  // cannot begin once the word has changed
            second_sleep_ended.store(true);
        });
        std::this_thread::sleep_for(milliseconds{50});  // the waiter asleep, mostly
        std::thread([&] {
            testing::OnOneProcessor pinned(processor);
            ASSERT_TRUE(testing::give_way_to_woken_threads());
            c.wake(f);
        }).join();
        const auto woken_by = std::chrono::steady_clock::now() + SECOND_SLEEP_BOUND;
        while (!second_sleep_ended.load() && std::chrono::steady_clock::now() < woken_by) {
            std::this_thread::sleep_for(milliseconds{1});
        }
        EXPECT_TRUE(second_sleep_ended.load())
            << "the waiter, woken, found the word unchanged and slept again through the change: "
               "the wake came before the change (try "
            << attempt + 1 << ")";
        if (!second_sleep_ended.load()) c.wake(f);  // the word has changed by now
        waiter.join();
        if (HasFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(FutexWords, WakeOrderTest, ::testing::ValuesIn(WAKE_CASES),
                         [](const ::testing::TestParamInfo<WakeCase>& info) {
                             return camel_case(info.param.name);
                         });

}  // namespace
}  // namespace tq
