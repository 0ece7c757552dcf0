// One message box on an X display connection of its own: a plain top-level window drawn
// with the code-page-437 glyphs, answered with the mouse or the keyboard.
//
// THREADING: run_dialog_box runs on the thread that shows the box and is the only user of
// `display` meanwhile; it blocks that thread alone until the box is answered.
#pragma once

#include <X11/Xlib.h>

#include <array>
#include <cstdint>

#include "runtime/platform/dialogs.h"

namespace tq::platform {

// The 8x16 glyphs as one X bitmap strip, 256 cells wide: glyph c at x = 8 * c.
inline constexpr int GLYPH_STRIP_WIDTH = 256 * 8;
inline constexpr int GLYPH_STRIP_HEIGHT = 16;
using GlyphStrip = std::array<unsigned char, GLYPH_STRIP_WIDTH / 8 * GLYPH_STRIP_HEIGHT>;

// Builds the strip from the runtime's own glyph tables.
GlyphStrip make_glyph_strip();

// Shows the box and returns its answer; closing it through the window manager, or another
// client destroying it, answers DialogAnswer::closed. `owner` is the program's window, or
// None for a box owned by none.
DialogAnswer run_dialog_box(Display* display, const GlyphStrip& glyphs,
                            const DialogRequest& request, Window owner);

}  // namespace tq::platform
