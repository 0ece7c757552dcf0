// Showing only part of a drawing: the toolkit's window is double-buffered, and swapping
// shows the whole back buffer; where the GL offers it (GLX_MESA_copy_sub_buffer) a rectangle
// of the back buffer can be copied to the window instead, which is all an animation that
// changes a small part of the picture needs.
//
// THREADING: main thread, with the toolkit's context current.
#pragma once

namespace tq::platform {

// Whether present_region works with the current context. Asks once.
bool can_present_regions();

// Copies the rectangle (GL window coordinates: x, y from the bottom-left corner) from the
// back buffer to the window. Only when can_present_regions().
void present_region(int x, int y, int width, int height);

}  // namespace tq::platform
