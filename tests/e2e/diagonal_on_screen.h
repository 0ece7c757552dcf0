// The diagonal program's white diagonal on the screen: where its bright pixels are, and where
// the placement puts it in a window, so that a test sees whether the picture fills the window
// as the full-screen mode says; and its frame, the page's first and last rows and columns,
// which must reach the screen at the placement's edges.
//
// THREADING: the test thread only.
#pragma once

#include <string>

#include "runtime/window_model/window_settings.h"
#include "tests/e2e/rig/x_session.h"

namespace tq::e2e {

// Screen pixels, inclusive; empty (x1 < x0) when nothing bright was found.
struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
};

// The box around the bright pixels inside `rect` (a manager's frame around the window has
// bright pixels of its own).
Box diagonal_shown(XSession& x, const ScreenRect& rect);
// The same in a picture already read.
Box diagonal_shown(const ScreenImage& image);
// Where the placement for `mode` puts the diagonal in a window over `window`.
Box diagonal_placed(const ScreenRect& window, FullscreenMode mode);
// Within a few pixels at each end, for smoothing and rounding.
bool near(const Box& a, const Box& b);
std::string describe(const Box& box);

// What is wrong with the frame in `window_image`, a window showing the page in `mode`: each
// of the page's first and last rows and columns must lie whole on the placement's edge in the
// frame's colour (mostly, where smoothing blends it with black), with black beyond it (a bar,
// or the rest of the window) and the page's black just inside it. Empty when nothing is.
std::string frame_edges_wrong(const ScreenImage& window_image, FullscreenMode mode, bool smooth);

}  // namespace tq::e2e
