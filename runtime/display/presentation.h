// Presentation: the window, and the newest finished frame drawn into it with OpenGL. The
// runtime's only caller of the window toolkit; the GL work is shared with the texture
// (frame_texture.h) and the region present (platform/region_present.h).
//
// THREADING: everything here runs on the main thread. open_window_and_run is start-up's
// last step and never returns; the toolkit then calls on_display, on_reshape, the redraw
// timer and the key callbacks. Frames arrive from the display loop through FramePool;
// full-screen requests and the title from the program thread through WindowSettings.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "runtime/core/frame_state.h"
#include "runtime/display/draw_plan.h"
#include "runtime/display/frame_pool.h"
#include "runtime/display/frame_texture.h"
#include "runtime/display/placement.h"
#include "runtime/display/window_size_wait.h"
#include "runtime/input/key_input.h"
#include "runtime/platform/dialogs.h"
#include "runtime/platform/region_present.h"
#include "runtime/screen/window_settings.h"

namespace tq {

inline constexpr int STARTUP_WINDOW_WIDTH = 640;
inline constexpr int STARTUP_WINDOW_HEIGHT = 400;
inline constexpr double REDISPLAY_RATE = 60.0;
inline constexpr int REDISPLAY_FIRST_DELAY_MS = 8;

class Presentation {
  public:
    Presentation(FrameState& state, FramePool& frames, WindowSettings& settings, Dialogs& dialogs);
    ~Presentation();
    Presentation(const Presentation&) = delete;
    Presentation& operator=(const Presentation&) = delete;

    // Initialises the toolkit, creates the window, registers the callbacks and runs the
    // toolkit's event loop. Ends the process with status 1 when the display mode is
    // impossible. `window_created` runs on the main thread once the window exists.
    [[noreturn]] void open_window_and_run(int& argc, char** argv, KeyInput* keys,
                                          const std::function<void()>& window_created);

    void on_display();
    void on_reshape(int width, int height);
    void redisplay_timer();
    // The window system uncovered part of the window: the next drawing draws it all.
    void window_exposed();
    // The screen changed size: a full-screen window that no manager looks after is fitted to
    // it again.
    void screen_resized();

  private:
    // Windowed, asks the window for the frame's size; carries out a full-screen request.
    // True when the window changes or was asked to.
    bool fit_window(const DisplayFrame& frame);
    // Windowed: the window asked for the frame's size, the answer awaited.
    void ask_for_frame_size(const DisplayFrame& frame, std::int64_t now_ms);
    // Where the frame goes in the window as it is now.
    Placement place(const DisplayFrame& frame) const;
    void draw(const DisplayFrame& frame, const DrawPlan& plan);
    void draw_frame(const DisplayFrame& frame, const Placement& placement);
    WindowRect clamp_to_window(const WindowRect& rect) const;
    void set_up_drawing();
    void paint_bars(const Placement& placement);

    FrameState& state_;
    FramePool& frames_;
    WindowSettings& settings_;
    Dialogs& dialogs_;

    std::int32_t window_width_ = STARTUP_WINDOW_WIDTH;
    std::int32_t window_height_ = STARTUP_WINDOW_HEIGHT;
    WindowSizeWait size_wait_;
    // Resized or uncovered since the last drawing: draw and show everything.
    bool redraw_needed_ = false;
    // The screen changed size since the window was last fitted.
    bool screen_resized_ = false;
    bool drawing_set_up_ = false;
    bool drawing_busy_ = false;
    // The window shows all that was drawn: the last drawing was shown, not held by Pause.
    bool window_is_current_ = false;
    FrameTexture frame_texture_;
    // A texture that could not be made is told once: the next frames try again in silence.
    bool texture_failure_told_ = false;
    unsigned black_texture_ = 0;
    // Looked up at the first drawing, when the window's context is current.
    std::optional<platform::RegionPresenter> region_presenter_;
};

}  // namespace tq
