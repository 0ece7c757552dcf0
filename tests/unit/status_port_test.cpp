#include "runtime/devices/status_port.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "runtime/platform/clock.h"
#include "tests/support/status_port_model.h"
#include "tests/support/test_support.h"

namespace tq {
namespace {

struct PortFixture : testing::CoreFixture {
    // A raise the port has not reported yet; reads made before it exclude it from those
    // made before the first read.
    void raise_after_first_read() {
        status_port.read_port(STATUS_PORT);
        retrace.raise();
    }
    // How many reports of the retrace the port still gives without a new raise.
    int reports_left() {
        int reports = 0;
        while (reports < 4 && status_port.read_port(STATUS_PORT) == RETRACE_BIT) ++reports;
        return reports;
    }
};

// Runs `action` on a thread after `delay`, and sets the stop request if the test is still
// waiting after a few seconds, so that a wait that never ends fails instead of hanging.
class Helper {
  public:
    template <typename Action>
    Helper(FrameState& state, std::chrono::milliseconds delay, Action action)
        : thread_([this, &state, delay, action] {
              std::this_thread::sleep_for(delay);
              action();
              for (int i = 0; i < 500 && !done_.load(); ++i)
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              if (!done_.load()) state.stop_request.store(1);
          }) {}
    ~Helper() {
        done_.store(true);
        thread_.join();
    }

  private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// A script of steps on one port: "R" a raise, "r0" or "r8" a read and what it must give,
// "+N" N microseconds of running time, "P+N:K" a pause of N microseconds with K raises in
// it, "nN" that the reads have reported N raises of the program's own so far, "pN" that N
// raises came during pauses.
struct ReadScript {
    const char* name;
    const char* steps;
};

TEST(ReadPort, ReportsARaiseFirstAndOnceMoreWithinItsRaisedPart) {
    // Guards the two reports that pace a frame: a raise reported on every read while raised
    // lets frames race through one retrace; without the second report every frame costs two;
    // a raised part timed from the raise, or counting a pause, lets a late wake or a pause
    // move the cube's picture onto the erased half of the frame.
    const ReadScript scripts[] = {
        {"no raise", "r0 r0 n0"},
        {"each raise: a first report, then its raised part once", "r0 R r8 r8 r0 r0 R r8 r8 r0 n2"},
        {"a raise before the first read is not reported", "R r0 r0 R r8 r8 r0 n1"},
        {"the raised part ends after 1 ms of running time", "r0 R r8 +1000 r0"},
        {"the raised part lasts until then", "r0 R r8 +999 r8 r0"},
        {"measured from the first report, however late it is", "r0 R +30000 r8 +999 r8 r0"},
        {"a pause does not count", "r0 R r8 P+5000:0 r8 r0"},
        {"raises during a pause are not the program's", "r0 R r8 r8 r0 P+5000:3 R r8 n2 p3"},
        {"nor when they are all a read finds", "r0 R r8 r8 r0 P+5000:2 r8 r8 r0 n1 p2"},
        {"nor before the first read", "P+1000:2 r0 R r8 n1 p2"},
        {"the raised part before a newer raise, which stays pending", "r0 R r8 R r8 r8 r8 r0"},
        {"raises not yet read are reported as one, and counted as all", "r0 R R R r8 r8 r0 n3"},
        {"a read after the raised part finds a newer raise", "r0 R r8 +2000 R r8 r8 r0"},
    };
    for (const ReadScript& script : scripts) {
        SCOPED_TRACE(script.name);
        PortFixture f;
        f.clock.set_us(0);
        std::istringstream steps(script.steps);
        std::string step;
        int index = 0;
        while (steps >> step) {
            ++index;
            if (step == "R") {
                f.retrace.raise();
            } else if (step[0] == 'r') {
                EXPECT_EQ(f.status_port.read_port(STATUS_PORT), std::stoi(step.substr(1)))
                    << "step " << index << " (" << step << ")";
            } else if (step[0] == 'n') {
                EXPECT_EQ(f.status_port.raises_reported(), std::stoul(step.substr(1)))
                    << "step " << index << " (" << step << ")";
            } else if (step[0] == 'p') {
                EXPECT_EQ(f.program_clock.raises_in_pauses(), std::stoul(step.substr(1)))
                    << "step " << index << " (" << step << ")";
            } else if (step[0] == '+') {
                f.clock.advance_us(std::stoll(step.substr(1)));
            } else {
                const std::size_t colon = step.find(':');
                f.program_clock.pause_began();
                f.clock.advance_us(std::stoll(step.substr(2, colon - 2)));
                for (int i = std::stoi(step.substr(colon + 1)); i > 0; --i) f.retrace.raise();
                f.program_clock.pause_ended();
            }
        }
        EXPECT_FALSE(f.status_port.port_unsupported());
    }
}

TEST(ReadPort, AliasesNegativePortsAndRejectsOutOfRange) {
    // Guards against negative port numbers not wrapping to 16 bits, and against a port out
    // of range reading anything.
    PortFixture f;
    f.clock.set_us(0);
    f.raise_after_first_read();
    EXPECT_EQ(f.status_port.read_port(-64550), RETRACE_BIT);
    f.retrace.raise();
    EXPECT_EQ(f.status_port.read_port(70000), 0);
    EXPECT_EQ(f.state.pending_error.load(), 6u);
    // The first raise's raised part, then the new raise's two reports: the refused read
    // took none of them.
    EXPECT_EQ(f.reports_left(), 3);
}

TEST(ReadPort, OtherPortsAreUnsupported) {
    // Guards against a stale unsupported flag: every read starts by clearing it.
    PortFixture f;
    EXPECT_EQ(f.status_port.read_port(888), 0);
    EXPECT_TRUE(f.status_port.port_unsupported());
    EXPECT_EQ(f.status_port.read_port(STATUS_PORT), 0);
    EXPECT_FALSE(f.status_port.port_unsupported());
}

struct WaitArguments {
    const char* name;
    std::int32_t port, and_mask, xor_mask;
    FlagSet<WaitGiven> given;
    ErrorCode error;
    bool reads;
};

TEST(WaitPort, ChecksItsArgumentsInOrderBeforeReading) {
    // Guards against range checks that read the port anyway, check a mask that is not
    // given, or miss one of the limits. A raise is pending, so a read shows by taking its
    // first report, which leaves one report instead of two.
    const std::vector<WaitArguments> cases = {
        {"port too large", 70000, 8, 0, WaitGiven::none, 6, false},
        {"port too small", -65537, 8, 0, WaitGiven::none, 6, false},
        {"and-mask too large", STATUS_PORT, 70000, 0, WaitGiven::none, 6, false},
        {"and-mask too small", STATUS_PORT, -32769, 0, WaitGiven::none, 6, false},
        {"port reported before the mask", 70000, 70000, 0, WaitGiven::none, 6, false},
        {"xor-mask too large while given", STATUS_PORT, 8, 70000, WaitGiven::xor_mask, 6, false},
        {"xor-mask ignored when not given", STATUS_PORT, 8, 70000, WaitGiven::none, 0, true},
        {"and-mask 264 is 8", STATUS_PORT, 264, 0, WaitGiven::none, 0, true},
        {"lowest limits", -65536 + STATUS_PORT, -32768 + 8, -32768, WaitGiven::xor_mask, 0, true},
    };
    for (const auto& c : cases) {
        PortFixture f;
        f.clock.set_us(0);
        f.raise_after_first_read();
        f.status_port.wait_port(c.port, c.and_mask, c.xor_mask, c.given);
        EXPECT_EQ(f.state.pending_error.load(), c.error) << c.name;
        f.state.pending_error.store(0);
        EXPECT_EQ(f.reports_left(), c.reads ? 1 : 2) << c.name;
    }
}

TEST(WaitPort, ReturnsAfterOneReadOfAnUnsupportedPort) {
    // Guards against a wait on a port nobody emulates hanging the program.
    PortFixture f;
    f.status_port.wait_port(888, 8, 0, WaitGiven::none);
    EXPECT_EQ(f.state.pending_error.load(), 0u);
    EXPECT_TRUE(f.status_port.port_unsupported());
}

TEST(WaitPort, DoesNotReadWhileAnErrorIsPending) {
    // Guards against a wait swallowing a raise after an earlier error in the statement.
    PortFixture f;
    f.clock.set_us(0);
    f.raise_after_first_read();
    f.state.pending_error.store(5);
    f.status_port.wait_port(STATUS_PORT, RETRACE_BIT, 0, WaitGiven::none);
    EXPECT_EQ(f.reports_left(), 2);
}

TEST(WaitPort, EndsPromptlyAtARaiseFromAnotherThread) {
    // Guards against a wait that misses a raise made while it sleeps, or sees it only at its
    // next look for the stop. The fastest of three tries, so that one slow wake of a loaded
    // machine does not count.
    std::int64_t fastest_us = PORT_STOP_POLL_MS * 1000;
    for (int trial = 0; trial < 3; ++trial) {
        PortFixture f;
        std::atomic<std::int64_t> raised_at_us{0};
        {
            Helper helper(f.state, std::chrono::milliseconds(30), [&] {
                raised_at_us.store(platform::clock_us());
                f.retrace.raise();
            });
            f.status_port.wait_port(STATUS_PORT, RETRACE_BIT, 0, WaitGiven::none);
            fastest_us = std::min(fastest_us, platform::clock_us() - raised_at_us.load());
        }
        EXPECT_EQ(f.state.stop_request.load(), 0);
    }
    EXPECT_LT(fastest_us, PORT_STOP_POLL_MS * 1000 / 4);
}

TEST(WaitPort, XorFormReadsPastBothReportsWithoutSleeping) {
    // Guards the old programs' idiom, a wait for the retrace to end before the wait for it to
    // start: the xor form must read on past a raise's reports to the read of 0, not sleep
    // until the next raise (which reports twice again, for ever).
    PortFixture f;
    testing::DrivenRaises raises;
    StatusPort port(f.state, f.errors, f.program_clock, raises);
    raises.on_sleep = [&] { f.state.stop_request.store(1); };
    f.clock.set_us(0);
    port.read_port(STATUS_PORT);
    ++raises.count;
    port.wait_port(STATUS_PORT, RETRACE_BIT, 0, WaitGiven::none);  // the first report
    port.wait_port(STATUS_PORT, RETRACE_BIT, RETRACE_BIT, WaitGiven::xor_mask);
    EXPECT_EQ(raises.sleeps, 0);
    EXPECT_EQ(raises.reads, 4);  // the start, the first report, the second report, a 0
    EXPECT_EQ(f.state.stop_request.load(), 0);
}

TEST(RetraceSignal, AStopEndsEveryWaitForARaiseEvenOneNotYetAsleep) {
    // Guards against a stop whose wake comes between a wait's look at the stop request and
    // its sleep: the sleep compares the word the stop changed, so it cannot begin. Without
    // that, only the wait's timeout (ten seconds here) would end it.
    RetraceSignal retrace;
    retrace.raise();
    retrace.stop();
    const std::int64_t began_us = platform::clock_us();
    retrace.wait_for_raise_after(retrace.raise_count(), 10000);
    EXPECT_LT(platform::clock_us() - began_us, 1000000);
    // The count goes on as before.
    EXPECT_EQ(retrace.raise_count(), 1u);
    retrace.raise();
    EXPECT_EQ(retrace.raise_count(), 2u);
    EXPECT_EQ(raises_between(RAISE_COUNT_MASK, 1), 2u) << "across the count's wrap";
}

TEST(WaitPort, EndsWhenTheProgramStops) {
    // Guards against a wait that can never succeed (mask 0) keeping the program alive.
    PortFixture f;
    Helper helper(f.state, std::chrono::milliseconds(30), [&] { f.state.stop_request.store(1); });
    f.status_port.wait_port(STATUS_PORT, 0, 0, WaitGiven::none);
    EXPECT_EQ(f.state.stop_request.load(), 1);
    EXPECT_EQ(f.state.pending_error.load(), 0u);
}

}  // namespace
}  // namespace tq
