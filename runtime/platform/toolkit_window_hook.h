// Sees events on the window toolkit's own X connection before the toolkit does: the close
// request, which the toolkit would answer by destroying the window, and the Pause and
// Break keys, which it does not report.
//
// THREADING: install on the main thread after the toolkit created its window and made its
// context current. The handlers then run on the main thread inside Xlib's event conversion,
// with the display lock held: they must not call Xlib.
#pragma once

#include <functional>

namespace tq::platform {

enum class ToolkitKey { pause, break_key };

struct ToolkitWindowHandlers {
    std::function<void()> close_requested;
    std::function<void(ToolkitKey key, bool pressed)> key;
};

// Returns false when there is no current toolkit connection to watch.
bool install_toolkit_window_hook(ToolkitWindowHandlers handlers);

// True when no window manager looks after the toolkit's window. The toolkit's full-screen
// switch then takes the window's own position for a frame border and shifts the window off
// the screen's corner by it. Main thread, with the toolkit's context current.
bool toolkit_window_unmanaged();

}  // namespace tq::platform
