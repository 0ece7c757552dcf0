// The test's own connection to the X server: finds the program's window, reads its
// geometry, title and pixels, and does what a window manager and a user would: close
// requests, keyboard focus and real key events (XTest).
//
// Xlib stays out of this header (its macros clash with test code); windows and key symbols
// travel as the plain integers Xlib uses. Key symbols come from <X11/keysym.h>.
//
// THREADING: the test thread only; one connection per session.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/rig/screen_image.h"

struct _XDisplay;

namespace tq::e2e {

using WindowId = unsigned long;
using KeySymbol = unsigned long;

// A size the server reported for a watched window, and when the test read the report.
struct SizeReport {
    std::chrono::steady_clock::time_point read_at;
    int width = 0;
    int height = 0;
};

struct WindowInfo {
    ScreenRect rect;  // client area in root-window coordinates
    bool viewable = false;
    std::string title;
};

class XSession {
  public:
    // Throws std::runtime_error when the display cannot be opened or has no XTest.
    explicit XSession(const std::string& display_name);
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    // The screen as the server has it now, after any change of its size.
    ScreenRect screen_rect() const;
    // What a user's xrandr does: the screen, and its one monitor, become width x height.
    // The server must allow the size (Xvfb allows none larger than it started with). Throws
    // std::runtime_error when it refuses.
    void set_screen_size(int width, int height);
    // What `xrandr --setmonitor` does, for each of `monitors` (in root-window coordinates):
    // the screen is shown as that many monitors side by side, the first on the server's
    // output, the others on none. Throws std::runtime_error when the server has no RandR 1.5.
    void set_monitors(const std::vector<ScreenRect>& monitors);

    // The program's top-level window: the one whose _NET_WM_PID is `pid`, else (the toolkit
    // sets that property only under a window manager) the viewable top-level window with a
    // WM_NAME. Waits up to `bound` for it to appear.
    std::optional<WindowId> wait_for_program_window(pid_t pid, std::chrono::milliseconds bound);
    // The viewable top-level windows whose WM_NAME is `title`, such as the program's message
    // boxes.
    std::vector<WindowId> viewable_windows_titled(const std::string& title);
    // std::nullopt once the window is gone.
    std::optional<WindowInfo> window_info(WindowId window);
    // _NET_WM_NAME when set, else WM_NAME; empty when neither is set or the window is gone.
    std::string window_title(WindowId window);
    // _NET_WM_NAME alone, as UTF-8; nullopt when it is not set.
    std::optional<std::string> utf8_window_name(WindowId window);
    // WM_CLASS as the window holds it, the instance and the class each ended by a NUL;
    // nullopt when it is not set.
    std::optional<std::string> window_class(WindowId window);
    // Every item of a 32-bit CARDINAL property such as _NET_WM_PID or _NET_WM_ICON; nullopt
    // when it is not set or of another type.
    std::optional<std::vector<unsigned long>> cardinals(WindowId window,
                                                        const std::string& property);

    // Pixels of the screen inside `rect`, clipped to the screen; empty when that is nothing.
    ScreenImage read_screen(const ScreenRect& rect);

    // What a window manager sends when the close button is pressed.
    void send_close_request(WindowId window);
    // Focus and pointer into the window: without a window manager the focus follows the
    // pointer, so both are needed for key events to reach it.
    void give_focus(WindowId window);
    // The pointer to (x, y) on the screen, as a user's mouse would move it.
    void move_pointer(int x, int y);
    // Presses `key` while `held` keys (modifiers, by key symbol) are down, then releases all
    // in reverse order.
    void press_key(KeySymbol key, std::initializer_list<KeySymbol> held = {});
    void key_down(KeySymbol key);
    void key_up(KeySymbol key);

    // What another client can do to the program's window.
    void destroy_window(WindowId window);
    // Places the window at `rect` (root-window coordinates), as a script moving windows does.
    void move_resize_window(WindowId window, const ScreenRect& rect);
    // A small window of the test's own, mapped, for the focus to go to.
    WindowId create_plain_window();
    // A window of the test's own over `rect`, above every other and unmanaged, as another
    // program's window covering the program's would be.
    WindowId cover(const ScreenRect& rect);
    // What uncovering `rect` (in the window's own coordinates) from under a white window
    // does: the server paints it white and tells the window to draw it again. Under a
    // compositing manager uncovering does neither, since the server keeps every window's
    // picture and the manager shows it again from there.
    void wipe(WindowId window, const ScreenRect& rect);
    // Holds every other client for `span` (a server grab), as a busy server or a stalled
    // machine holds them: their requests wait, and then come all at once.
    void hold_server(std::chrono::milliseconds span);

    // Before the test stops the server: the session makes no more requests, not even to
    // close it.
    void abandon();

    // Starts watching the window for its destruction; window_destroyed() then tells.
    void watch_destruction(WindowId window);
    bool window_destroyed(WindowId window);

    // Starts watching what is drawn into the window (the server's damage reports);
    // rects_drawn() then gives each rectangle drawn into since it was last asked, in the
    // window's own coordinates.
    void watch_drawing(WindowId window);
    std::vector<ScreenRect> rects_drawn();
    // Starts watching the window's size; size_reports() then gives each report since it was
    // last asked. The time is the test's, so read them often.
    void watch_size(WindowId window);
    std::vector<SizeReport> size_reports();

  private:
    void fake_key(KeySymbol key, bool down);
    // Takes the events that have come: destructions, drawing and sizes.
    void read_events();

    _XDisplay* display_ = nullptr;
    bool abandoned_ = false;
    std::set<WindowId> destroyed_;
    int damage_event_base_ = -1;  // -1 until drawing is watched
    std::vector<ScreenRect> drawn_;
    std::set<WindowId> sized_;
    std::vector<SizeReport> size_reports_;
};

}  // namespace tq::e2e
