// Showing only part of a drawing on a GLX window: the window is double-buffered, and swapping
// shows the whole back buffer; where the GL offers it (GLX_MESA_copy_sub_buffer) a rectangle
// of the back buffer can be copied to the window instead, which is all an animation that
// changes a small part of the picture needs.
//
// THREADING: the thread whose GL context is the window's, with it current.
#pragma once

struct _XDisplay;  // Xlib's Display, kept out of the includers' names

namespace tq::x11 {

class RegionPresenter {
  public:
    // The current context's window and its copy function, looked up once: every
    // glXGetCurrent call costs a system call of the GL dispatch library's.
    static RegionPresenter for_current_context();

    bool can_present() const { return copy_ != nullptr; }

    // Copies the rectangle (GL window coordinates: x, y from the bottom-left corner) from the
    // back buffer to the window. Only when can_present().
    void present(int x, int y, int width, int height) const {
        copy_(display_, drawable_, x, y, width, height);
    }

  private:
    using CopySubBuffer = void (*)(_XDisplay*, unsigned long, int, int, int, int);

    _XDisplay* display_ = nullptr;
    unsigned long drawable_ = 0;
    CopySubBuffer copy_ = nullptr;
};

}  // namespace tq::x11
