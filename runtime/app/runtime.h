// The program's runtime: the headless core composed with the X11 parts, the window backend
// and the presentation, wired once at start-up, and the start-up itself. It hands the
// window's events on: drawing to the presentation, keys and focus to the keyboard, the close
// to the shutdown's flags.
//
// THREADING: constructed and started on the main thread. start() runs the program on the
// program thread, the display loop and the timer-event thread on their own threads, and
// ends in the window backend's event loop on the main thread, where the WindowEvents calls
// come. The components say which thread may call what.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "runtime/app/runtime_core.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/x11_dialogs.h"
#include "runtime/platform/x11_display_check.h"
#include "runtime/platform/x11_keyboard_state.h"
#include "runtime/window/gl_window_drawing.h"
#include "runtime/window/presentation.h"
#include "runtime/window/window_backend.h"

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
// The stack a run takes (`ulimit -s`, which the threads take too): the GL driver compiles its
// drawing on the main thread, and llvmpipe's compiler needed about 40 KB of it; with a margin,
// since a stack that runs out ends the process without a word.
inline constexpr std::size_t RUN_NEED_STACK_BYTES = std::size_t{512} << 10;

// What the program thread runs, on the services the core wired for it; it ends through the
// program end or a stop, never by returning.
using ProgramEntry = std::function<void(const ProgramServices&)>;

class Runtime : private WindowEvents {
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

    void window_opened(int screen_width, int screen_height) override;
    void display() override { presentation_.on_display(); }
    void reshaped(int width, int height) override { presentation_.on_reshape(width, height); }
    void redisplay_timer() override { presentation_.redisplay_timer(); }
    void key_down(std::int32_t code) override { core_.keyboard.key_down(code); }
    void key_up(std::int32_t code) override { core_.keyboard.key_up(code); }
    void close_requested() override { core_.state.close_request.fetch_or(CLOSE_BUTTON); }
    void exposed() override { presentation_.window_exposed(); }
    void screen_resized() override { presentation_.screen_resized(); }
    void compositing_changed(bool composited) override {
        presentation_.compositing_changed(composited);
    }
    void focus_lost() override { core_.keyboard.release_held_keys(); }
    void focus_regained(const platform::HeldKeyStates& down) override {
        core_.keyboard.hold_keys_down(down);
    }

    // Empty for DISPLAY's.
    std::string display_name_;
    // From start-up until the window exists.
    std::optional<platform::DisplayCheck> display_check_;
    platform::X11Dialogs dialogs_;
    platform::SystemClock clock_;
    platform::X11KeyboardState keyboard_state_;
    RuntimeCore core_{{dialogs_, clock_, keyboard_state_}};
    std::unique_ptr<WindowBackend> window_ = make_window_backend();
    GlWindowDrawing window_drawing_;
    Presentation presentation_{core_.state, core_.frames,    core_.window,         dialogs_,
                               *window_,    window_drawing_, core_.shown_pictures, clock_};
};

}  // namespace tq
