// Presentation: the newest finished frame drawn into the window, and the window fitted to
// it. The window itself is the backend's (window_backend.h): Presentation asks it to open,
// redraw, resize, go full screen and present, and never names a toolkit; the GL's part, the
// texture and the drawing, is WindowDrawing's (window_drawing.h). What is uploaded, drawn and
// shown, and what the texture holds, is decided here.
//
// THREADING: everything here runs on the main thread. open_window_and_run is start-up's
// last step and never returns; the backend's events then call window_opened, on_display,
// on_reshape, the redisplay timer and the rest. Frames arrive from the display loop through
// FramePool; full-screen requests and the title from the program thread through
// WindowSettings.
#pragma once

#include <cstdint>

#include "runtime/core/frame_state.h"
#include "runtime/core/shown_pictures.h"
#include "runtime/display/frame_pool.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/dialogs.h"
#include "runtime/window/window_backend.h"
#include "runtime/window/window_drawing.h"
#include "runtime/window_model/compositor_reshow.h"
#include "runtime/window_model/draw_plan.h"
#include "runtime/window_model/placement.h"
#include "runtime/window_model/window_settings.h"
#include "runtime/window_model/window_size_wait.h"

namespace tq {

inline constexpr int STARTUP_WINDOW_WIDTH = 640;
inline constexpr int STARTUP_WINDOW_HEIGHT = 400;

class Presentation {
  public:
    Presentation(FrameState& state, FramePool& frames, WindowSettings& settings, Dialogs& dialogs,
                 WindowBackend& window, WindowDrawing& drawing, ShownPictures& shown,
                 const platform::Clock& clock);
    ~Presentation();
    Presentation(const Presentation&) = delete;
    Presentation& operator=(const Presentation&) = delete;

    // Has the backend open the window, with the title and the start-up size, and run its
    // event loop; `events` gets its events, and hands this object its share of them.
    [[noreturn]] void open_window_and_run(int& argc, char** argv, WindowEvents& events);

    // The window exists, its context current: the size asked of it, the screen's, and the GL.
    void window_opened(int screen_width, int screen_height);
    void on_display();
    void on_reshape(int width, int height);
    void redisplay_timer();
    // The window system uncovered part of the window: the next drawing draws it all.
    void window_exposed();
    // The screen changed size, or the window left the screen's place: a full-screen window
    // that no manager looks after is fitted to the screen again.
    void screen_resized();
    // A compositing manager started or stopped putting the screen together.
    void compositing_changed(bool composited);

  private:
    // Full screen, fits the window to the screen again after screen_resized; true when it did.
    bool fit_fullscreen_to_screen();
    // Windowed, asks the window for the frame's size; carries out a full-screen request.
    // True when the window changes or was asked to.
    bool fit_window(const DisplayFrame& frame);
    // Windowed: the window asked for the frame's size, the answer awaited.
    void ask_for_frame_size(const DisplayFrame& frame, std::int64_t now_ms);
    // Where the frame goes in the window as it is now.
    Placement place(const DisplayFrame& frame) const;
    // Windowed, with the manager's answer to the size asked still awaited.
    bool awaiting_window_size() const;
    void draw(const DisplayFrame& frame, const DrawPlan& plan);
    // The texture brought up to the frame as the plan says; false when it could not be.
    bool upload(const DisplayFrame& frame, Upload upload);
    WindowRect clamp_to_window(const WindowRect& rect) const;
    // The window shows what was drawn, whole or in part.
    void presented();

    FrameState& state_;
    FramePool& frames_;
    WindowSettings& settings_;
    Dialogs& dialogs_;
    WindowBackend& window_;
    WindowDrawing& drawing_;
    ShownPictures& shown_;
    const platform::Clock& clock_;

    std::int32_t window_width_ = STARTUP_WINDOW_WIDTH;
    std::int32_t window_height_ = STARTUP_WINDOW_HEIGHT;
    WindowSizeWait size_wait_;
    // Resized or uncovered since the last drawing: draw and show everything.
    bool redraw_needed_ = false;
    // The frame last taken was not drawn: the window was fitted to the screen instead.
    bool frame_undrawn_ = false;
    // The screen changed size, or the window left its place, since it was last fitted.
    bool screen_resized_ = false;
    // A compositing manager shows the window; when the last picture is due to be shown
    // again, and whether the drawing under way does no more than that.
    bool composited_ = false;
    CompositorReshow reshow_;
    bool reshow_due_ = false;
    bool showing_again_ = false;
    // The last drawing placed the picture for the size asked, not the window's.
    bool placed_for_awaited_size_ = false;
    bool drawing_set_up_ = false;
    bool drawing_busy_ = false;
    // The window shows all that was drawn: the last drawing was shown, not held by Pause.
    bool window_is_current_ = false;
    // Where the picture the window shows was placed.
    Placement shown_placement_;
    // The picture the texture holds, 0 for none known.
    std::int64_t texture_picture_ = 0;
    // A texture that could not be made is told once: the next frames try again in silence.
    bool texture_failure_told_ = false;
};

}  // namespace tq
