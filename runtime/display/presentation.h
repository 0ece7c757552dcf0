// Presentation: the window, and the newest finished frame drawn into it with OpenGL.
// The only place that talks to the window toolkit and to OpenGL.
//
// THREADING: everything here runs on the main thread. open_window_and_run is start-up's
// last step and never returns; the toolkit then calls on_display, on_reshape, the redraw
// timer and the key callbacks. Frames arrive from the display loop through FramePool;
// full-screen requests and the title from the program thread through WindowSettings.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "runtime/display/frame_pool.h"
#include "runtime/input/key_input.h"
#include "runtime/display/placement.h"
#include "runtime/screen/window_settings.h"
#include "runtime/core/frame_state.h"
#include "runtime/platform/dialogs.h"

namespace tq {

inline constexpr int STARTUP_WINDOW_WIDTH = 640;
inline constexpr int STARTUP_WINDOW_HEIGHT = 400;
inline constexpr double REDISPLAY_RATE = 60.0;
inline constexpr int REDISPLAY_FIRST_DELAY_MS = 8;
inline constexpr int REDISPLAY_SLEEP_MS = 4;
inline constexpr int EXIT_DISPLAY_MODE_IMPOSSIBLE = 1;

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

private:
    struct Texture;
    void draw(const DisplayFrame& frame, bool newly_shown);
    bool make_frame_texture(const DisplayFrame& frame);
    void set_up_drawing();
    void draw_textured_rect(const Texture& texture, std::int32_t sx0, std::int32_t sy0, std::int32_t sx1,
                            std::int32_t sy1, const Placement& placement, bool smooth);
    void paint_bars(const Placement& placement, std::int32_t frame_width, std::int32_t frame_height);

    FrameState& state_;
    FramePool& frames_;
    WindowSettings& settings_;
    Dialogs& dialogs_;

    std::int32_t window_width_ = STARTUP_WINDOW_WIDTH;
    std::int32_t window_height_ = STARTUP_WINDOW_HEIGHT;
    bool resize_pending_ = true;
    bool redraw_needed_ = false;
    bool drawing_set_up_ = false;
    bool drawing_busy_ = false;
    std::int64_t drawn_frame_order_ = 0;
    std::unique_ptr<Texture> frame_texture_;
    std::unique_ptr<Texture> black_texture_;
};

}  // namespace tq
