// The window behind an interface: one toolkit opens it, runs its event loop, and hands its
// events on in the runtime's own terms; the drawing above (presentation.h) and the start-up
// (runtime/app/runtime.h) never name the toolkit. A backend is a subfolder of this one
// (freeglut/) with a library of its own that defines make_window_backend and
// toolkit_command_line_options; runtime/CMakeLists.txt links the one the program uses.
//
// THREADING: main thread only. open_window_and_run is start-up's last step and never
// returns; every WindowEvents call comes from inside it, on the main thread, and every other
// operation is called from those events (or from window_opened on).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "runtime/platform/keyboard_state.h"

namespace tq {

// The redisplay timer's cadence: first REDISPLAY_FIRST_DELAY_MS after the window opens, then
// every 1/REDISPLAY_RATE s.
inline constexpr double REDISPLAY_RATE = 60.0;
inline constexpr int REDISPLAY_FIRST_DELAY_MS = 8;

// A command-line option of the toolkit's, handed on to it.
struct ToolkitOption {
    std::string_view name;
    // What its value is, for the usage text ("NAME"); empty for a flag, which takes none.
    std::string_view value;
    // Its value names the display, which the runtime's own connections use too.
    bool names_display = false;
};

// The window as it opens.
struct WindowOpening {
    std::string title;
    int width = 0;
    int height = 0;
};

// What desktop shells match the window by, and the icon they show for it.
struct WindowDesktopIdentity {
    // WM_CLASS's two parts.
    std::string_view instance;
    std::string_view class_name;
    // Per image its width, its height, then 0xAARRGGBB pixels (_NET_WM_ICON's layout).
    std::span<const std::uint32_t> icon;
};

// The size a drawing goes by.
struct DrawingSize {
    // False: a full-screen window with no window manager does not cover the screen (another
    // client moved or resized it, or the screen changed size); it has been fitted to the
    // screen again instead, and nothing is drawn this time: the next drawing asks again.
    bool may_draw = true;
    // The window's size as the window system has it now; 0 when it could not be had, and the
    // toolkit's last report stands.
    int width = 0;
    int height = 0;
};

// What the backend calls, on the main thread, from inside open_window_and_run.
class WindowEvents {
  public:
    virtual ~WindowEvents() = default;
    // The window exists and its GL context is current; the event loop has not started.
    virtual void window_opened(int screen_width, int screen_height) = 0;
    // Draw the window (after request_redraw, or when the window system asks).
    virtual void display() = 0;
    // The window's drawable size is now width x height.
    virtual void reshaped(int width, int height) = 0;
    // At the cadence of REDISPLAY_RATE.
    virtual void redisplay_timer() = 0;
    // A key by the runtime's own code (the codes Keyboard takes: characters, scan code x 256,
    // KEY_LEFT_SHIFT and the other 100300s, KEY_PAUSE, KEY_BREAK).
    virtual void key_down(std::int32_t code) = 0;
    virtual void key_up(std::int32_t code) = 0;
    // The close button, or the window destroyed by another client; also when the toolkit's
    // loop gives up the window.
    virtual void close_requested() = 0;
    // Part of the window was uncovered and must be drawn again.
    virtual void exposed() = 0;
    // The screen changed size, or the window was moved or resized off the screen's place
    // (by another client, say): a full-screen window must be fitted to the screen again.
    virtual void screen_resized() = 0;
    // Whether a compositing manager puts the screen together from the windows' own pictures:
    // once as the window opens, then at every change.
    virtual void compositing_changed(bool composited) = 0;
    // The keyboard focus left the window: releases elsewhere never reach it.
    virtual void focus_lost() = 0;
    // The focus is back; the modifier keys down at that moment.
    virtual void focus_regained(const platform::HeldKeyStates& down) = 0;
};

class WindowBackend {
  public:
    virtual ~WindowBackend() = default;

    // Takes the toolkit's options out of argv, opens the window as `opening` says and runs
    // the event loop, calling `events`. Ends the process with status 1 when the display
    // cannot give the window (platform::end_without_display). Should the loop end, it is a
    // close request, and the process ends from the display loop.
    [[noreturn]] virtual void open_window_and_run(int& argc, char** argv,
                                                  const WindowOpening& opening,
                                                  WindowEvents& events) = 0;

    virtual void set_title(const std::string& title) = 0;
    virtual void identify(const WindowDesktopIdentity& identity) = 0;
    // The window's id in the window system (an X window id), for the message boxes it
    // owns; 0 when there is none.
    virtual std::uint64_t native_window() = 0;

    // Asks for a display event soon.
    virtual void request_redraw() = 0;
    // Asks for a windowed window of this size, leaving full screen if the window is in it;
    // the answer comes as `reshaped`, or never (a manager may refuse the size).
    virtual void reshape(int width, int height) = 0;
    virtual void enter_fullscreen() = 0;
    // A full-screen window no longer covers the screen (the screen changed size, or another
    // client moved or resized the window): a window manager fits the window to it; without
    // one the backend does, and says so (true).
    virtual bool fit_fullscreen_to_screen() = 0;

    // Before every drawing. The GL draws at the window's size as the window system has it
    // when the drawing begins, and the toolkit reports a size only later (a manager's answer,
    // a new screen, another client's move): the backend takes the size from the window system
    // and holds it until release_drawing_size, so that no other client changes it meanwhile
    // and the GL draws at this size, as the drawing is placed. Full screen with no window
    // manager, a window that does not cover the screen is fitted to it instead, and nothing is
    // held. A drawing that only redraws and shows regions of the picture shown (`regions_only`)
    // may go by the size of the drawing before: the backend then asks nothing, and returns the
    // size unknown, when the GL draws at that size anyway.
    virtual DrawingSize hold_drawing_size(bool fullscreen, bool regions_only) = 0;
    // The drawing's GL commands are issued: the window may change again. Presenting them
    // shows them at the size held. Does nothing when nothing is held.
    virtual void release_drawing_size() = 0;

    // Shows the whole back buffer.
    virtual void present_whole() = 0;
    // Whether present_region works here: asked before each drawing.
    virtual bool can_present_region() = 0;
    // Shows only this rectangle of the back buffer (GL window coordinates: from the
    // bottom-left corner). Only when can_present_region().
    virtual void present_region(int x, int y, int width, int height) = 0;
};

// Defined by the backend the program is built with.
std::unique_ptr<WindowBackend> make_window_backend();
// Its toolkit's command-line options, in the order the usage text names them.
std::span<const ToolkitOption> toolkit_command_line_options();

}  // namespace tq
