// What the program runs on: the services its statements use, wired by the runtime's core
// (RuntimeCore::program_services), which stays the one place that makes and connects them.
// Programs name it rt.
//
// THREADING: handed to the program thread, and used only there; each service's own header
// says what the other threads touch.
#pragma once

#include "runtime/app/program_end.h"
#include "runtime/core/error_trap.h"
#include "runtime/core/frame_state.h"
#include "runtime/core/program_clock.h"
#include "runtime/core/shown_pictures.h"
#include "runtime/core/shutdown.h"
#include "runtime/devices/raise_intervals.h"
#include "runtime/devices/random_numbers.h"
#include "runtime/devices/status_port.h"
#include "runtime/devices/timer.h"
#include "runtime/input/keyboard.h"
#include "runtime/screen/line_drawing.h"
#include "runtime/screen/screen.h"
#include "runtime/screen/text_output.h"
#include "runtime/window_model/window_settings.h"

namespace tq {

struct ProgramServices {
    // Read by the check after each statement (event_pending) and by a program that waits
    // for its window (window_exists).
    FrameState& state;
    ErrorTrap& errors;
    Screen& screen;
    TextOutput& text;
    LineDrawing& lines;
    Timer& timer;
    RandomNumbers& random;
    StatusPort& status_port;
    WindowSettings& window;
    ProgramEnd& program_end;
    // The typed keys, for a program that reads them (key_queue_read).
    Keyboard& keyboard;
    // The exit status of a program that goes on to its end after failing at something it
    // owed (Shutdown::set_exit_status).
    Shutdown& shutdown;
    // What a run's report reads: the display loop's intervals, the time Pause held, and how
    // well the window kept up.
    const RaiseIntervals& raise_intervals;
    const ProgramClock& program_clock;
    ShownPictures& shown_pictures;
};

}  // namespace tq
