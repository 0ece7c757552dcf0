#include "runtime/devices/status_port.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "tests/support/test_support.h"

namespace tq {
namespace {

struct PortFixture : testing::ScreenFixture {
    RetraceSignal retrace;
    StatusPort port{errors, retrace};

    void raise() {
        retrace.retrace_pending.store(1);
        retrace.retrace_active.store(1);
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

TEST(ReadPort, ReportsEachRaiseOnceAndOnceMoreWhileActive) {
    // Guards against a read not clearing retrace_pending, and against the raised part being
    // reported on every read, which would let frames race through one retrace unpaced.
    PortFixture f;
    EXPECT_EQ(f.port.read_port(STATUS_PORT), 0);
    f.raise();
    EXPECT_EQ(f.port.read_port(STATUS_PORT), RETRACE_BIT);
    EXPECT_EQ(f.retrace.retrace_pending.load(), 0);
    EXPECT_NE(f.retrace.retrace_active.load(), 0);
    EXPECT_EQ(f.port.read_port(STATUS_PORT), RETRACE_BIT);
    EXPECT_EQ(f.port.read_port(STATUS_PORT), 0) << "the raised part is reported once";
    f.retrace.retrace_active.store(0);
    EXPECT_EQ(f.port.read_port(STATUS_PORT), 0);
    f.raise();
    f.retrace.retrace_pending.store(0);
    EXPECT_EQ(f.port.read_port(STATUS_PORT), RETRACE_BIT) << "a raise seen only while active";
    EXPECT_FALSE(f.port.port_unsupported());
}

TEST(ReadPort, AliasesNegativePortsAndRejectsOutOfRange) {
    // Guards against negative port numbers not wrapping to 16 bits, and against a port out
    // of range reading anything.
    PortFixture f;
    f.retrace.retrace_pending.store(1);
    EXPECT_EQ(f.port.read_port(-64550), RETRACE_BIT);
    f.retrace.retrace_pending.store(1);
    EXPECT_EQ(f.port.read_port(70000), 0);
    EXPECT_EQ(f.state.pending_error.load(), 6u);
    EXPECT_EQ(f.retrace.retrace_pending.load(), 1);
}

TEST(ReadPort, OtherPortsAreUnsupported) {
    // Guards against a stale unsupported flag: every read starts by clearing it.
    PortFixture f;
    EXPECT_EQ(f.port.read_port(888), 0);
    EXPECT_TRUE(f.port.port_unsupported());
    EXPECT_EQ(f.port.read_port(STATUS_PORT), 0);
    EXPECT_FALSE(f.port.port_unsupported());
}

struct WaitArguments {
    const char* name;
    std::int32_t port, and_mask, xor_mask, given;
    ErrorCode error;
    bool reads;
};

TEST(WaitPort, ChecksItsArgumentsInOrderBeforeReading) {
    // Guards against range checks that read the port anyway, check a mask that is not
    // given, or miss one of the limits. A raise is pending, so a read shows by clearing it.
    const std::vector<WaitArguments> cases = {
        {"port too large", 70000, 8, 0, 0, 6, false},
        {"port too small", -65537, 8, 0, 0, 6, false},
        {"and-mask too large", STATUS_PORT, 70000, 0, 0, 6, false},
        {"and-mask too small", STATUS_PORT, -32769, 0, 0, 6, false},
        {"port reported before the mask", 70000, 70000, 0, 0, 6, false},
        {"xor-mask too large while given", STATUS_PORT, 8, 70000, 1, 6, false},
        {"xor-mask ignored when not given", STATUS_PORT, 8, 70000, 0, 0, true},
        {"and-mask 264 is 8", STATUS_PORT, 264, 0, 0, 0, true},
        {"lowest limits", -65536 + STATUS_PORT, -32768 + 8, -32768, 1, 0, true},
    };
    for (const auto& c : cases) {
        PortFixture f;
        f.raise();
        f.retrace.retrace_active.store(0);
        f.port.wait_port(c.port, c.and_mask, c.xor_mask, c.given);
        EXPECT_EQ(f.state.pending_error.load(), c.error) << c.name;
        EXPECT_EQ(f.retrace.retrace_pending.load() == 0, c.reads) << c.name;
    }
}

TEST(WaitPort, ReturnsAfterOneReadOfAnUnsupportedPort) {
    // Guards against a wait on a port nobody emulates hanging the program.
    PortFixture f;
    f.port.wait_port(888, 8, 0, 0);
    EXPECT_EQ(f.state.pending_error.load(), 0u);
    EXPECT_TRUE(f.port.port_unsupported());
}

TEST(WaitPort, DoesNotReadWhileAnErrorIsPending) {
    // Guards against a wait swallowing a raise after an earlier error in the statement.
    PortFixture f;
    f.raise();
    f.state.pending_error.store(5);
    f.port.wait_port(STATUS_PORT, RETRACE_BIT, 0, 0);
    EXPECT_EQ(f.retrace.retrace_pending.load(), 1);
}

TEST(WaitPort, EndsAtARaiseFromAnotherThread) {
    // Guards against a wait that misses a raise made while it sleeps.
    PortFixture f;
    std::atomic<bool> raised{false};
    {
        Helper helper(f.state, std::chrono::milliseconds(30), [&] {
            raised.store(true);
            f.raise();
        });
        f.port.wait_port(STATUS_PORT, RETRACE_BIT, 0, 0);
        EXPECT_TRUE(raised.load());
    }
    EXPECT_EQ(f.state.stop_request.load(), 0);
    EXPECT_EQ(f.retrace.retrace_pending.load(), 0);
}

TEST(WaitPort, XorFormWaitsUntilNoRetraceIsReported) {
    // Guards against the xor-mask being applied after the and-mask or not at all: the wait
    // for bit 3 clear must read past both reports of a raise before it ends.
    PortFixture f;
    f.raise();
    f.port.wait_port(STATUS_PORT, RETRACE_BIT, RETRACE_BIT, 1);
    EXPECT_EQ(f.retrace.retrace_pending.load(), 0);
    EXPECT_EQ(f.retrace.retrace_active.load(), RETRACE_ACTIVE_REPORTED);
    EXPECT_EQ(f.state.stop_request.load(), 0);
}

TEST(WaitPort, EndsWhenTheProgramStops) {
    // Guards against a wait that can never succeed (mask 0) keeping the program alive.
    PortFixture f;
    Helper helper(f.state, std::chrono::milliseconds(30), [&] { f.state.stop_request.store(1); });
    f.port.wait_port(STATUS_PORT, 0, 0, 0);
    EXPECT_EQ(f.state.stop_request.load(), 1);
    EXPECT_EQ(f.state.pending_error.load(), 0u);
}

}  // namespace
}  // namespace tq
