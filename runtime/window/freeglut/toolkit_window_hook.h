// Sees events on the window toolkit's own X connection before the toolkit does: the close
// request, which the toolkit would answer by destroying the window; the window destroyed by
// another client, which the toolkit does not report; the Pause and Break keys, which it does
// not report either; the keys it would misread with Ctrl held, and Shift+Tab, which it would
// not report, handed on to it as the keys themselves; the keyboard focus leaving and coming
// back, in order with the key events, since keys released while the focus is away never
// reach the window; the screen changing size, which the toolkit never learns of; the
// window moved or resized off the screen's place; and a compositing manager starting or
// stopping.
//
// THREADING: install on the main thread after the toolkit created its window and made its
// context current. The handlers then run on the main thread inside Xlib's event conversion,
// with the display lock held: they must not call Xlib.
#pragma once

#include <functional>
#include <string_view>

#include "runtime/platform/x11_keyboard_state.h"
#include "runtime/window/window_backend.h"

namespace tq::freeglut {

enum class ToolkitKey { pause, break_key };

struct ToolkitWindowHandlers {
    // The close button, or the window destroyed by another client.
    std::function<void()> close_requested;
    std::function<void(ToolkitKey key, bool pressed)> key;
    std::function<void()> focus_lost;
    // Part of the window was uncovered and must be drawn again.
    std::function<void()> exposed;
    // The focus is back; the modifier keys down at that moment.
    std::function<void(const platform::HeldKeyStates& down)> focus_regained;
    // The root window changed size: the screen grew or shrank (a RandR change).
    std::function<void()> screen_resized;
    // The window was moved or resized so that it does not cover the screen exactly: by the
    // program itself, or by another client.
    std::function<void()> screen_uncovered;
    // Whether a compositing manager puts the screen together now: once as the hook is
    // installed, then at every change.
    std::function<void(bool composited)> compositing_changed;
};

// Returns false when there is no current toolkit connection to watch.
[[nodiscard]] bool install_toolkit_window_hook(ToolkitWindowHandlers handlers);

struct ToolkitScreenSize {
    int width = 0;
    int height = 0;
};

// The screen's size as the hook last saw it: the root window's at the install, then at each
// change of it the hook was told of. 0x0 without the hook. Main thread.
ToolkitScreenSize toolkit_screen_size();

// Names the toolkit's window in _NET_WM_NAME as well, in UTF-8, as desktop programs do; the
// toolkit sets only WM_NAME, whose bytes are Latin-1, as `title`'s are taken to be. Main
// thread, with the toolkit's context current.
void name_toolkit_window(std::string_view title);

// Sets WM_CLASS, _NET_WM_PID (the toolkit already sets WM_CLIENT_MACHINE, which goes with
// it) and _NET_WM_ICON on the toolkit's window. The toolkit maps the window as it creates
// it, so these come just after the map: docks and task lists follow a later WM_CLASS, but a
// window manager that reads it only when it takes the window on (openbox's per-application
// rules) does not see it. Main thread, with the toolkit's context current.
void identify_toolkit_window(const WindowDesktopIdentity& identity);

// True when no window manager looks after the toolkit's window. Main thread, with the
// toolkit's context current.
bool toolkit_window_unmanaged();

// Full screen without a window manager: the toolkit's window at the screen's corner and of
// the screen's size as it is now. The toolkit's own switch will not do: it sizes the window
// to the screen as it was when the toolkit started, and takes the window's position for a
// frame border, shifting the window off the corner by it. Main thread, with the toolkit's
// context current.
void fill_screen_with_toolkit_window();

}  // namespace tq::freeglut
