// What the X server keeps of a window for desktops and window managers, for every backend
// whose window is an X window: its name in UTF-8 and its identity (class, process, icon), and
// whether a window manager looks after it; and, without one, the window made to fill the
// screen. Each does nothing (or takes the window for managed) without a connection and a
// window.
//
// THREADING: the thread that owns the window's connection (a toolkit's: the main thread).
#pragma once

#include <string_view>

#include "runtime/window/window_backend.h"

struct _XDisplay;  // Xlib's Display, kept out of the includers' names

namespace tq::x11 {

// An X window and the connection it was made on.
struct XWindow {
    _XDisplay* display = nullptr;
    unsigned long id = 0;
};

// Names the window in _NET_WM_NAME, in UTF-8, as desktop programs do; `title`'s bytes are
// taken to be Latin-1, as WM_NAME's are.
void name_window(XWindow window, std::string_view title);

// Sets WM_CLASS, _NET_WM_PID and _NET_WM_ICON on the window.
void identify_window(XWindow window, const WindowDesktopIdentity& identity);

// True when no window manager looks after the window: none reparented it into a frame, and
// none announces itself on the root window.
bool window_unmanaged(XWindow window);

// The window at the screen's corner and of the screen's size as the server has it now (the
// connection's own figures stay those it had when it was opened).
void fill_screen_with_window(XWindow window);

}  // namespace tq::x11
