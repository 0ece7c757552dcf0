// A reference model of the status port's retrace reports and of the wait on a port, written
// from the rules rather than from the code, for a random driver to hold the real port
// against. It keeps its own raise count and running time; nothing here sleeps.
//
// THREADING: one test thread.
#pragma once

#include <cstdint>
#include <functional>

#include "runtime/core/retrace_timing.h"
#include "runtime/devices/retrace_signal.h"

namespace tq::testing {

class StatusPortModel {
  public:
    static constexpr std::int32_t PORT = 986;
    static constexpr std::int32_t BIT = 8;

    struct Read {
        std::int32_t value = 0;
        bool unsupported = false;
        bool error = false;  // error 6, overflow
    };

    void raise() { ++raises_; }
    // Running time: a pause holds it, so a pause is simply no call here.
    void run_for(std::int64_t us) { running_us_ += us; }
    std::uint64_t raises_reported() const { return raises_reported_; }

    Read read_port(std::int32_t port) {
        if (port > 65535 || port < -65536) return {0, false, true};
        if ((port & 65535) != PORT) return {0, true, false};
        return {read_status(), false, false};
    }

    // What a wait did: how many reads and sleeps, and whether it raised the error.
    struct Wait {
        long reads = 0;
        long sleeps = 0;
        bool error = false;
    };
    // `sleep` stands for the time the wait sleeps: the driver raises, lets time pass or
    // stops the program there, and says whether it stopped.
    Wait wait_port(std::int32_t port, std::int32_t and_mask, std::int32_t xor_mask, bool xor_given,
                   bool error_pending, const std::function<bool()>& sleep) {
        Wait wait;
        if (error_pending) return wait;
        const auto out = [](std::int32_t mask) { return mask > 65535 || mask < -32768; };
        if (port > 65535 || port < -65536 || out(and_mask) || (xor_given && out(xor_mask))) {
            wait.error = true;
            return wait;
        }
        bool stopped = false;
        for (;;) {
            const Read r = read_port(port);
            ++wait.reads;
            const std::int32_t value = xor_given ? r.value ^ (xor_mask & 255) : r.value;
            if ((value & and_mask & 255) != 0 || r.unsupported || stopped) return wait;
            // It sleeps only when nothing can change before a raise: the reads to come, with
            // no raise and no time passing, would all give what this one gave. (Four reads
            // ahead are more than any run of reports: a second, a first and its second.)
            StatusPortModel ahead = *this;
            bool steady = true;
            for (int i = 0; i < 4; ++i) steady = steady && ahead.read_status() == r.value;
            if (steady) {
                ++wait.sleeps;
                stopped = sleep();
            }
        }
    }

  private:
    // A read reports a raise it has not reported (the first report), covering every raise
    // since the last; the read right after a first report reports it again if it comes
    // within RETRACE_RAISED_US of running time (the second report), before any newer raise;
    // raises made before the first read are never reported.
    std::int32_t read_status() {
        const bool right_after_first = after_first_report_;
        after_first_report_ = false;
        if (!started_) {
            started_ = true;
            reported_ = raises_;
        }
        if (right_after_first && running_us_ - first_report_us_ < RETRACE_RAISED_US) return BIT;
        if (raises_ == reported_) return 0;
        raises_reported_ += raises_ - reported_;
        reported_ = raises_;
        after_first_report_ = true;
        first_report_us_ = running_us_;
        return BIT;
    }

    std::uint64_t raises_ = 0;
    std::uint64_t reported_ = 0;
    std::uint64_t raises_reported_ = 0;
    std::int64_t running_us_ = 0;
    std::int64_t first_report_us_ = 0;
    bool started_ = false;
    bool after_first_report_ = false;
};

// A raise source whose count the test sets and whose sleeps are the test's moves
// (`on_sleep`): the port's reads and sleeps are counted, and so is a sleep on a count
// already passed, which on the real signal returns at once and makes the wait spin.
class DrivenRaises : public RaiseSource {
  public:
    std::uint32_t raise_count() const override {
        ++reads;
        return count;
    }
    void wait_for_raise_after(std::uint32_t seen, int) const override {
        ++sleeps;
        if (seen != count) ++sleeps_on_a_passed_count;
        if (on_sleep) on_sleep();
    }

    std::uint32_t count = 0;
    mutable long reads = 0;
    mutable long sleeps = 0;
    mutable long sleeps_on_a_passed_count = 0;
    std::function<void()> on_sleep;
};

}  // namespace tq::testing
