// The runtime's object graph, wired once at start-up, and the start-up itself.
//
// THREADING: constructed and started on the main thread. start() runs the program on the
// program thread, the display loop and the timer-event thread on their own threads, and
// ends in the window toolkit's event loop on the main thread. The components say which
// thread may call what.
#pragma once

#include <functional>
#include <string>

#include "runtime/display/display_loop.h"
#include "runtime/display/display_refresh.h"
#include "runtime/display/frame_pool.h"
#include "runtime/input/keyboard.h"
#include "runtime/display/presentation.h"
#include "runtime/devices/raise_intervals.h"
#include "runtime/devices/random_numbers.h"
#include "runtime/devices/retrace_signal.h"
#include "runtime/devices/status_port.h"
#include "runtime/devices/timer.h"
#include "runtime/screen/window_settings.h"
#include "runtime/core/error_trap.h"
#include "runtime/core/frame_state.h"
#include "runtime/core/shutdown.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/x11_dialogs.h"
#include "runtime/platform/x11_keyboard_state.h"
#include "runtime/screen/display_handshake.h"
#include "runtime/screen/line_drawing.h"
#include "runtime/screen/screen.h"
#include "runtime/screen/text_output.h"

namespace tq {

inline constexpr int TIMER_EVENT_STOP_POLL_MS = 100;

class Runtime;
// What the program thread runs; it ends through the program end or a stop, never by returning.
using ProgramEntry = std::function<void(Runtime&)>;

class Runtime {
public:
    Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // Start-up: working folder, threads, then the window and its event loop.
    [[noreturn]] void start(int argc, char** argv, ProgramEntry program);

    // The X display of the toolkit's -display option, for the runtime's own connections
    // (message boxes, keyboard state) too; before start().
    void use_display(const std::string& name) {
        dialogs.set_display_name(name);
        keyboard_state.set_display_name(name);
    }

    FrameState state;
    // Set by every key-down (keyboard), cleared and read by the key wait (timer).
    std::atomic<std::uint32_t> sleep_break{0};
    Shutdown shutdown{state};
    platform::X11Dialogs dialogs;
    platform::SystemClock clock;
    ProgramClock program_clock{clock};
    ErrorTrap errors{state, dialogs, shutdown, program_clock};
    DisplayHandshake handshake;
    FramePool frames;
    RetraceSignal retrace;
    RaiseIntervals raise_intervals;
    Screen screen{state, errors, handshake};
    LineDrawing lines{screen, errors};
    Timer timer{errors, clock, sleep_break};
    RandomNumbers random{state};
    StatusPort status_port{errors, retrace};
    TextOutput text{screen};
    DisplayRefresh refresh{screen, handshake, frames, dialogs};
    WindowSettings window{state, handshake};
    platform::X11KeyboardState keyboard_state;
    Keyboard keyboard{state, sleep_break, window, keyboard_state};
    Presentation presentation{state, frames, window, dialogs};
    DisplayLoop display_loop{state,    retrace,  raise_intervals,
                             refresh,  shutdown, [this] { keyboard.lock_key_sync(); }};

private:
    void run_timer_events();
};

}  // namespace tq
