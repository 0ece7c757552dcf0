// The real status port held against its reference model over long random sequences of
// raises, reads, waits of every form, pauses, time steps and stops. The port runs on a
// raise source the driver controls, so each of its sleeps is a move of the driver's: a raise,
// time passing, or a stop.
#include "tests/support/status_port_model.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/core/error_messages.h"
#include "runtime/devices/status_port.h"
#include "tests/support/test_seed.h"
#include "tests/support/test_support.h"

namespace tq {
namespace {

enum class Move { raise, time_passes, stop, nothing };

enum class Op { raise, read, wait, run, pause };

struct Step {
    Op op = Op::read;
    std::int64_t us = 0;
    std::int32_t port = STATUS_PORT;
    std::int32_t and_mask = RETRACE_BIT;
    std::int32_t xor_mask = 0;
    bool xor_given = false;
    bool error_pending = false;
    std::vector<Move> moves;  // what happens during each sleep of a wait; then a stop
};

std::string describe(const std::vector<Step>& steps) {
    std::ostringstream out;
    for (const Step& s : steps) {
        switch (s.op) {
            case Op::raise:
                out << "raise";
                break;
            case Op::read:
                out << "read(" << s.port << ")";
                break;
            case Op::run:
                out << "run " << s.us << "us";
                break;
            case Op::pause:
                out << "pause " << s.us << "us";
                break;
            case Op::wait:
                out << "wait(" << s.port << ", " << s.and_mask << ", " << s.xor_mask << ", "
                    << (s.xor_given ? "xor" : "-") << (s.error_pending ? ", error pending" : "")
                    << "; sleeps:";
                for (const Move m : s.moves) {
                    out << (m == Move::raise         ? " raise"
                            : m == Move::time_passes ? " time"
                            : m == Move::stop        ? " stop"
                                                     : " nothing");
                }
                out << ")";
                break;
        }
        out << "\n";
    }
    return out.str();
}

std::int64_t random_us(std::mt19937& random) {
    // Around the raised part's edge, and now and then much longer.
    static constexpr std::int64_t near_edge[] = {0, 1, 500, 998, 999, 1000, 1001, 2000};
    return random() % 4 == 0 ? static_cast<std::int64_t>(random() % 40000)
                             : near_edge[random() % 8];
}

Step random_step(std::mt19937& random) {
    Step s;
    switch (random() % 10) {
        case 0:
        case 1:
            s.op = Op::raise;
            break;
        case 2:
        case 3:
        case 4:
            s.op = Op::read;
            break;
        case 5:
            s.op = Op::run;
            break;
        case 6:
            s.op = Op::pause;
            break;
        default:
            s.op = Op::wait;
    }
    s.us = random_us(random);
    static constexpr std::int32_t ports[] = {STATUS_PORT, STATUS_PORT, STATUS_PORT,
                                             -64550,      888,         70000};
    s.port = ports[random() % 6];
    if (s.op == Op::wait) {
        // Every form: plain, xor, mask 0, masks that alias or are out of range.
        static constexpr std::int32_t and_masks[] = {8, 8, 8, 264, 0, 255, 70000};
        static constexpr std::int32_t xor_masks[] = {8, 0, 255, 70000};
        s.and_mask = and_masks[random() % 7];
        s.xor_given = random() % 2 == 0;
        s.xor_mask = xor_masks[random() % 4];
        s.error_pending = random() % 20 == 0;
        const std::size_t moves = random() % 4;
        for (std::size_t i = 0; i < moves; ++i) s.moves.push_back(static_cast<Move>(random() % 4));
    }
    return s;
}

// Runs the steps on a fresh port and a fresh model; the first disagreement, or "".
std::string disagreement(const std::vector<Step>& steps) {
    testing::CoreFixture f;
    f.clock.set_us(0);
    testing::DrivenRaises raises;
    StatusPort port(f.state, f.errors, f.program_clock, raises);
    testing::StatusPortModel model;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        const std::string at = "step " + std::to_string(i + 1) + ": ";
        switch (s.op) {
            case Op::raise:
                ++raises.count;
                model.raise();
                break;
            case Op::run:
                f.clock.advance_us(s.us);
                model.run_for(s.us);
                break;
            case Op::pause:
                f.program_clock.pause_began();
                f.clock.advance_us(s.us);
                f.program_clock.pause_ended();
                break;
            case Op::read: {
                const testing::StatusPortModel::Read expected = model.read_port(s.port);
                const std::int32_t value = port.read_port(s.port);
                const bool error = f.state.pending_error.load() == OVERFLOW_ERROR;
                f.state.pending_error.store(0);
                if (value != expected.value || port.port_unsupported() != expected.unsupported ||
                    error != expected.error)
                    return at + "read gave " + std::to_string(value) + ", the model " +
                           std::to_string(expected.value);
                break;
            }
            case Op::wait: {
                // The real wait and the model's consume the same moves; past them, a stop.
                std::size_t real_move = 0;
                raises.on_sleep = [&] {
                    const Move m = real_move < s.moves.size() ? s.moves[real_move] : Move::stop;
                    ++real_move;
                    if (m == Move::raise) ++raises.count;
                    if (m == Move::time_passes) f.clock.advance_us(PORT_STOP_POLL_MS * 1000);
                    if (m == Move::stop) f.state.stop_request.store(1);
                };
                std::size_t model_move = 0;
                const auto model_sleep = [&] {
                    const Move m = model_move < s.moves.size() ? s.moves[model_move] : Move::stop;
                    ++model_move;
                    if (m == Move::raise) model.raise();
                    if (m == Move::time_passes) model.run_for(PORT_STOP_POLL_MS * 1000);
                    return m == Move::stop;
                };
                const long reads_before = raises.reads, sleeps_before = raises.sleeps;
                if (s.error_pending) f.state.pending_error.store(5);
                port.wait_port(s.port, s.and_mask, s.xor_mask,
                               s.xor_given ? WaitGiven::xor_mask : WaitGiven::none);
                const bool error = f.state.pending_error.load() == OVERFLOW_ERROR;
                const testing::StatusPortModel::Wait expected = model.wait_port(
                    s.port, s.and_mask, s.xor_mask, s.xor_given, s.error_pending, model_sleep);
                f.state.pending_error.store(0);
                f.state.stop_request.store(0);
                raises.on_sleep = nullptr;
                // Reads of ports other than the status port do not reach the raise source.
                const bool counts_reads = (s.port & 65535) == STATUS_PORT;
                const long reads = raises.reads - reads_before;
                const long sleeps = raises.sleeps - sleeps_before;
                if (error != expected.error || sleeps != expected.sleeps ||
                    (counts_reads && reads != expected.reads))
                    return at + "the wait read " + std::to_string(reads) + " times and slept " +
                           std::to_string(sleeps) + ", the model " +
                           std::to_string(expected.reads) + " and " +
                           std::to_string(expected.sleeps);
                if (raises.sleeps_on_a_passed_count != 0)
                    return at + "the wait slept on a raise count already passed";
                break;
            }
        }
        if (port.raises_reported() != model.raises_reported())
            return at + "raises reported " + std::to_string(port.raises_reported()) +
                   ", the model " + std::to_string(model.raises_reported());
    }
    return "";
}

// Drops steps one at a time while the sequence still disagrees: what is left shows the fault.
std::vector<Step> shortest(std::vector<Step> steps) {
    for (std::size_t i = steps.size(); i-- > 0;) {
        std::vector<Step> without = steps;
        without.erase(without.begin() + static_cast<std::ptrdiff_t>(i));
        if (!disagreement(without).empty()) steps = std::move(without);
    }
    return steps;
}

long model_steps() {
    const char* given = std::getenv("TQ_MODEL_STEPS");
    return given != nullptr && *given != '\0' ? std::strtol(given, nullptr, 10) : 1000000;
}

TEST(StatusPortModel, PortAgreesWithTheModelOnEveryReadAndWait) {
    // Guards every rule of the reports and every form of the wait at once: a wait that sleeps
    // where a read could still change (the xor form hung so), one that reads on where only a
    // raise can change anything, a report too many or too few, a pause that counts.
    const testing::TestSeed seed = testing::test_seed();
    std::mt19937 random(seed.value);
    constexpr int STEPS_PER_SEQUENCE = 200;
    const long sequences = model_steps() / STEPS_PER_SEQUENCE;
    for (long n = 0; n < sequences; ++n) {
        std::vector<Step> steps;
        for (int i = 0; i < STEPS_PER_SEQUENCE; ++i) steps.push_back(random_step(random));
        if (disagreement(steps).empty()) continue;
        const std::vector<Step> fault = shortest(steps);
        FAIL() << disagreement(fault) << "\nin the shortest sequence that shows it:\n"
               << describe(fault) << seed;
    }
}

}  // namespace
}  // namespace tq
