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

#include "runtime/platform/keyboard_state.h"
#include "runtime/window/x11/window_properties.h"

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

// The toolkit's window and its X connection: the current context's drawable. Main thread,
// with the toolkit's context current.
x11::XWindow toolkit_window();

}  // namespace tq::freeglut
