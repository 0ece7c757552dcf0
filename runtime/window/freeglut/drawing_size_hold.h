// The size a drawing goes by, held for it. The GL (Mesa's software renderer among others)
// takes the window's size from the X server at its first command after a swap, and keeps the
// size it took while only regions are shown; the toolkit reports a new size only when its
// event arrives. So each drawing asks the server for the window's size with the server
// grabbed, has the GL take the size again when it has changed since the last drawing (by a
// swap, which shows what the window shows already), and lets the server go once the
// drawing's commands are issued: the picture is placed for the size the GL draws at, and no
// other client can change that size in between (a full-screen window made 20000x20000 would
// otherwise be filled at that size: seconds, and hundreds of MB). A drawing of regions only,
// with no swap since the last held one, draws at the GL's size as it is, and asks nothing: a
// round trip for every picture of an animation would cost half of what showing it costs.
//
// THREADING: main thread only, with the toolkit's context current.
#pragma once

#include "runtime/window/window_backend.h"

struct _XDisplay;  // Xlib's Display, kept out of the includers' names

namespace tq::freeglut {

class DrawingSizeHold {
  public:
    // As WindowBackend::hold_drawing_size.
    DrawingSize hold(bool fullscreen, bool regions_only);
    void release();
    // The drawing was shown whole: the GL takes the window's size again at its next command.
    void swapped() { swapped_since_hold_ = true; }

  private:
    _XDisplay* display_ = nullptr;
    unsigned long window_ = 0;
    bool held_ = false;
    bool swapped_since_hold_ = true;
    // The size the GL draws at: the size held for the last drawing.
    int gl_width_ = -1;
    int gl_height_ = -1;
};

}  // namespace tq::freeglut
