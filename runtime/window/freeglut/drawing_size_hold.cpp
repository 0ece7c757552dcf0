#include "runtime/window/freeglut/drawing_size_hold.h"

#include <GL/glx.h>
#include <X11/Xlib.h>

#include "runtime/window/freeglut/toolkit_window_hook.h"
#include "runtime/window/x11/window_properties.h"

namespace tq::freeglut {

DrawingSize DrawingSizeHold::hold(bool fullscreen, bool regions_only) {
    if (regions_only && !swapped_since_hold_) return {};
    // Looked up once: every glXGetCurrent call costs a system call of the GL dispatch
    // library's.
    if (display_ == nullptr) {
        display_ = glXGetCurrentDisplay();
        window_ = glXGetCurrentDrawable();
    }
    Display* display = display_;
    const GLXDrawable window = window_;
    if (display == nullptr || window == None) return {};
    XGrabServer(display);
    Window root = None;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (!XGetGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth)) {
        XUngrabServer(display);
        XFlush(display);
        return {};
    }
    // The hook follows the screen's size; a change it has not seen yet is fitted to once it
    // has. Without a manager the window's parent is the root, so its place is the screen's.
    const ToolkitScreenSize screen = toolkit_screen_size();
    const bool covers = x == 0 && y == 0 && static_cast<int>(width) == screen.width &&
                        static_cast<int>(height) == screen.height;
    if (fullscreen && screen.width > 0 && !covers && x11::window_unmanaged({display_, window_})) {
        XMoveResizeWindow(display, window, 0, 0, static_cast<unsigned>(screen.width),
                          static_cast<unsigned>(screen.height));
        XUngrabServer(display);
        XFlush(display);
        return {.may_draw = false};
    }
    held_ = true;
    swapped_since_hold_ = false;
    const DrawingSize size{
        .may_draw = true, .width = static_cast<int>(width), .height = static_cast<int>(height)};
    if (size.width != gl_width_ || size.height != gl_height_) {
        // The GL takes the size again at its first command after a swap, here under the grab;
        // shown by regions since its last swap, it would draw at the old size. The back
        // buffer holds what the window shows (or, under Pause, the drawing held back), so
        // swapping it shows nothing new.
        glXSwapBuffers(display, window);
        gl_width_ = size.width;
        gl_height_ = size.height;
    }
    return size;
}

void DrawingSizeHold::release() {
    if (!held_) return;
    held_ = false;
    Display* display = display_;
    XUngrabServer(display);
    // At once: a message box may follow, whose own connection the server would not serve
    // while the grab waits in this one's buffer.
    XFlush(display);
}

}  // namespace tq::freeglut
