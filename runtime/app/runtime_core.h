// The runtime's headless core: every object that needs neither the window toolkit nor a
// display, wired once. The program (Runtime), the test fixtures and the benchmarks each make
// one; what differs between them comes from outside, as CoreOutside: the message boxes,
// the clock, the keyboard's own state and how the process ends.
//
// THREADING: constructed on one thread before any thread that uses it starts. The members
// say which thread calls what; the program thread gets program_services() to run on, the
// display-loop thread runs display_loop.run().
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/app/program_end.h"
#include "runtime/app/program_services.h"
#include "runtime/core/error_trap.h"
#include "runtime/core/frame_state.h"
#include "runtime/core/process_exit.h"
#include "runtime/core/program_clock.h"
#include "runtime/core/shown_pictures.h"
#include "runtime/core/shutdown.h"
#include "runtime/devices/raise_intervals.h"
#include "runtime/devices/random_numbers.h"
#include "runtime/devices/retrace_signal.h"
#include "runtime/devices/status_port.h"
#include "runtime/devices/timer.h"
#include "runtime/display/display_loop.h"
#include "runtime/display/display_step.h"
#include "runtime/display/frame_pool.h"
#include "runtime/display/raised_part_page.h"
#include "runtime/input/keyboard.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/dialogs.h"
#include "runtime/platform/keyboard_state.h"
#include "runtime/screen/display_handshake.h"
#include "runtime/screen/line_drawing.h"
#include "runtime/screen/screen.h"
#include "runtime/screen/text_output.h"
#include "runtime/window_model/window_settings.h"

namespace tq {

// What the core takes from outside; each must outlive it.
struct CoreOutside {
    Dialogs& dialogs;
    const platform::Clock& clock;
    platform::KeyboardStateSource& key_states;
    // How errors and the end prompt end the process or the program thread. Null: through
    // the core's own shutdown, as in the program; tests pass one that throws instead.
    ProcessExit* exit = nullptr;
};

class RuntimeCore {
  public:
    explicit RuntimeCore(const CoreOutside& outside);
    RuntimeCore(const RuntimeCore&) = delete;
    RuntimeCore& operator=(const RuntimeCore&) = delete;

    FrameState state;
    // Set by every key-down (keyboard) and by the stop, cleared and read by the key wait
    // (timer).
    std::atomic<std::uint32_t> sleep_break{0};
    Shutdown shutdown{state};

  private:
    // The shutdown, or the exit the tests pass instead.
    ProcessExit& process_exit_;

  public:
    RetraceSignal retrace;
    ProgramClock program_clock;
    ErrorTrap errors;
    DisplayHandshake handshake;
    FramePool frames;
    RaiseIntervals raise_intervals;
    // The pictures the window showed (main thread), for the program's report.
    ShownPictures shown_pictures;
    Screen screen{state, errors, handshake};
    LineDrawing lines{state, errors, screen};
    Timer timer;
    RandomNumbers random{state};
    // The page a second report of the port ends, for the display step (program thread).
    RaisedPartPage raised_part_page{screen};
    StatusPort status_port{state, errors, program_clock, retrace, &raised_part_page};
    TextOutput text{state, errors, screen};
    DisplayStep step;
    WindowSettings window{state, handshake};
    Keyboard keyboard;
    ProgramEnd program_end{state, screen, text, keyboard, process_exit_};
    DisplayLoop display_loop{state,
                             retrace,
                             raise_intervals,
                             step,
                             shutdown,
                             [this] { keyboard.lock_key_sync(); },
                             [this] { wake_waits_for_stop(); }};

    // The shutdown's wake, after it set the stop request (display loop): it changes the words
    // the program's waits sleep on, so that no wait sleeps through the stop.
    void wake_waits_for_stop();

    // What the program is given to run on (program thread).
    ProgramServices program_services();
};

}  // namespace tq
