// What the presentation asks of the GL: the texture the shown frame is drawn from, and the
// drawing of it into the window's back buffer. The presentation decides what is uploaded,
// drawn and shown, and keeps what the texture holds; this carries it out. Behind an
// interface so that those decisions run in the unit tests without a GL (gl_window_drawing.h
// is the one with OpenGL).
//
// THREADING: main thread, with the window's GL context current.
#pragma once

#include "runtime/display/frame_pool.h"
#include "runtime/window_model/placement.h"

namespace tq {

class WindowDrawing {
  public:
    virtual ~WindowDrawing() = default;

    // The window's context is current for the first time: the GL's entry points are
    // loaded. Null when they are, else what failed.
    virtual const char* load() = 0;

    virtual bool texture_exists() const = 0;
    // Whether a region of the frame can be uploaded into the texture as it is: a texture of
    // the frame's size, neither padded nor mip-mapped.
    virtual bool texture_takes_region_of(const DisplayFrame& frame) const = 0;
    // The whole frame, with the fallbacks; false when every one failed (the texture is then
    // gone), and the error number of the last in *gl_error.
    [[nodiscard]] virtual bool upload_whole(const DisplayFrame& frame, int* gl_error) = 0;
    // Only the frame's changed region, into a texture that takes it. False when the GL
    // refused it: the texture then holds no known picture.
    [[nodiscard]] virtual bool upload_changed_region(const DisplayFrame& frame) = 0;

    // The drawing's projection for a window of this size: before the first drawing and
    // after every size change.
    virtual void set_up(int window_width, int window_height) = 0;
    // Clears the back buffer, draws the frame from the texture where the placement says, and
    // black bars beside it.
    virtual void draw_whole(const DisplayFrame& frame, const Placement& placement) = 0;
    // Draws the frame where the placement says, only within `within` (window pixels): the rest
    // of the back buffer stays as it was.
    virtual void draw_within(const DisplayFrame& frame, const Placement& placement,
                             const WindowRect& within) = 0;
};

}  // namespace tq
