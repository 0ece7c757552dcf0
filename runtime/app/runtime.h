// The program's runtime: the headless core composed with the X11 and OpenGL parts, wired
// once at start-up, and the start-up itself.
//
// THREADING: constructed and started on the main thread. start() runs the program on the
// program thread, the display loop and the timer-event thread on their own threads, and
// ends in the window toolkit's event loop on the main thread. The components say which
// thread may call what.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "runtime/app/runtime_core.h"
#include "runtime/display/presentation.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/x11_dialogs.h"
#include "runtime/platform/x11_display_check.h"
#include "runtime/platform/x11_keyboard_state.h"

namespace tq {

inline constexpr int TIMER_EVENT_STOP_POLL_MS = 100;

// The address space a run takes beyond the program's own start: threads, the toolkit and
// above all the GL driver, which does not survive running short (Mesa's llvmpipe crashes in
// its drawing or frees twice), so a run that could not have it is refused before anything
// starts. Measured with llvmpipe on 2 cores under Xvfb with the heap in one arena: runs
// crash or lose the driver below a limit of about 320 MB and run whole from 360 MB. With a
// margin: a base, and one rasteriser thread's stack for each core the driver uses (up to its
// 16 threads).
inline constexpr std::size_t RUN_NEED_BASE_BYTES = std::size_t{352} << 20;
inline constexpr std::size_t RUN_NEED_PER_CORE_BYTES = std::size_t{8} << 20;
inline constexpr unsigned RUN_NEED_MOST_CORES = 16;

// What the program thread runs, on the services the core wired for it; it ends through the
// program end or a stop, never by returning.
using ProgramEntry = std::function<void(const ProgramServices&)>;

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
        display_name_ = name;
        dialogs_.set_display_name(name);
        keyboard_state_.set_display_name(name);
    }

  private:
    void run_timer_events();

    // Empty for DISPLAY's.
    std::string display_name_;
    // From start-up until the window exists.
    std::optional<platform::DisplayCheck> display_check_;
    platform::X11Dialogs dialogs_;
    platform::SystemClock clock_;
    platform::X11KeyboardState keyboard_state_;
    RuntimeCore core_{{dialogs_, clock_, keyboard_state_}};
    Presentation presentation_{core_.state, core_.frames, core_.window, dialogs_};
};

}  // namespace tq
