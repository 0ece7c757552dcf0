// Small doubles shared by the unit tests and the benchmarks, and the runtime's headless core
// wired on them: a runtime without threads, display or exit.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/app/runtime_core.h"
#include "runtime/core/process_exit.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/dialogs.h"
#include "runtime/platform/keyboard_state.h"
#include "runtime/screen/screen.h"

namespace tq::testing {

// Thrown where the real runtime would end the process or park the program thread.
struct ProcessEnded {
    int status;
};
struct ProgramThreadEnded {};

class FakeProcessExit : public ProcessExit {
  public:
    [[noreturn]] void end_process(int status) override { throw ProcessEnded{status}; }
    [[noreturn]] void end_program_thread() override { throw ProgramThreadEnded{}; }
};

// Records every box and answers with a scripted answer.
class RecordingDialogs : public Dialogs {
  public:
    DialogAnswer show(const DialogRequest& request) override {
        shown.push_back({std::string(request.title), std::string(request.text), request.buttons,
                         request.level});
        return answer;
    }

    struct Shown {
        std::string title;
        std::string text;
        DialogButtons buttons;
        DialogLevel level;
    };
    std::vector<Shown> shown;
    DialogAnswer answer = DialogAnswer::yes;
};

// The real clock until a test sets it; then it stands still at the set time.
class SettableClock : public platform::Clock {
  public:
    std::int64_t elapsed_ms() const override { return elapsed_us() / 1000; }
    std::int64_t elapsed_us() const override { return set_ ? set_us_ : platform::clock_us(); }
    std::int64_t calendar_seconds() const override { return system_.calendar_seconds(); }
    std::optional<std::int32_t> local_second_of_day(std::int64_t seconds) const override {
        return system_.local_second_of_day(seconds);
    }
    void sleep_us(std::int64_t us) const override { system_.sleep_us(us); }
    std::unique_ptr<platform::RealTimeBound> bound_real_time(std::int64_t ms) const override {
        return system_.bound_real_time(ms);
    }

    void set_us(std::int64_t us) {
        set_ = true;
        set_us_ = us;
    }
    void advance_us(std::int64_t us) { set_us(elapsed_us() + us); }

  private:
    platform::SystemClock system_;
    bool set_ = false;
    std::int64_t set_us_ = 0;
};

// Lock states the display loop may read while a test changes them.
// A retrace count the test sets by hand.
struct SetRaiseCount : RaiseCount {
    std::uint32_t raise_count() const override { return count; }
    std::uint32_t count = 0;
};

class FakeKeyStates : public platform::KeyboardStateSource {
  public:
    platform::LockKeyStates lock_states() override {
        return {scroll_lock.load(), caps_lock.load(), num_lock.load()};
    }
    platform::HeldKeyStates held_keys() override { return held; }

    std::atomic<bool> scroll_lock{false};
    std::atomic<bool> caps_lock{false};
    std::atomic<bool> num_lock{false};
    platform::HeldKeyStates held;
};

// The doubles the core runs on; made before it, as the first base of the fixture.
template <typename ClockDouble>
struct CoreDoubles {
    RecordingDialogs dialogs;
    FakeProcessExit exit;
    ClockDouble clock;
    FakeKeyStates key_states;
};

// The runtime's headless core as start-up wires it, on the doubles, before any thread. The
// display loop, once started, ends the process through the core's own shutdown.
template <typename ClockDouble>
struct CoreFixtureOn : CoreDoubles<ClockDouble>, RuntimeCore {
    CoreFixtureOn() : RuntimeCore({this->dialogs, this->clock, this->key_states, &this->exit}) {}

    ScreenPage& set_mode9() {
        screen.set_screen_mode(MODE_EGA_640X350, 0, 0, ModeGiven::mode);
        return *screen.active_page();
    }
};

// On a clock that runs until a test sets it.
using CoreFixture = CoreFixtureOn<SettableClock>;

}  // namespace tq::testing
