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
#include <ostream>
#include <string>
#include <thread>

#include "runtime/platform/clock.h"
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

Measured measure(const WaitCase& c, WayOut way_out) {
    testing::CoreFixture f;
    if (c.prepare) c.prepare(f);
    std::atomic<bool> ended{false};
    std::atomic<std::int64_t> out_at_us{0};
    Measured m;
    std::thread waiting([&] {
        const std::int64_t cpu_before = thread_cpu_us();
        const std::int64_t began_us = platform::clock_us();
        try {
            c.wait(f);
        } catch (const testing::ProgramThreadEnded&) {
        }
        const std::int64_t now_us = platform::clock_us();
        m.busy_share = static_cast<double>(thread_cpu_us() - cpu_before) /
                       static_cast<double>(std::max<std::int64_t>(1, now_us - began_us));
        m.ended_after_us = now_us - out_at_us.load();
        ended.store(true);
    });
    std::this_thread::sleep_for(WAITING);
    m.ended = !ended.load();  // a wait that ended before its way out is a fault too
    out_at_us.store(platform::clock_us());
    if (way_out == WayOut::event) {
        c.event(f);
    } else {
        f.state.stop_request.store(1);  // as the shutdown does
        f.wake_waits_for_stop();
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
    return m;
}

class WaitsTest : public ::testing::TestWithParam<WaitCase> {};

TEST_P(WaitsTest, SleepWhileWaitingAndEndPromptlyAtTheirEventOrTheStop) {
    const WaitCase& c = GetParam();
    for (const WayOut way_out : {WayOut::event, WayOut::stop}) {
        SCOPED_TRACE(way_out == WayOut::event ? "its event" : "the stop");
        std::int64_t fastest_us = GIVE_UP.count() * 1000;
        double least_busy = 1.0;
        for (int attempt = 0; attempt < TRIES; ++attempt) {
            const Measured m = measure(c, way_out);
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
                             // "the key wait" is TheKeyWait.
                             std::string name;
                             bool word_start = true;
                             for (const char ch : std::string(info.param.name)) {
                                 const auto c = static_cast<unsigned char>(ch);
                                 if (std::isalnum(c)) {
                                     name += static_cast<char>(word_start ? std::toupper(c) : c);
                                 }
                                 word_start = ch == ' ';
                             }
                             return name;
                         });

}  // namespace
}  // namespace tq
