// What one call of the display callback draws, uploads and shows. The window costs what the
// picture changes: a picture that stands still is neither drawn nor shown again; an
// animation that changes a small part of the picture uploads, draws and shows only that
// part; anything that changes the window (its size, a full-screen switch, another window
// uncovering it) redraws and shows all of it, and so does the end of a pause that held a
// drawing back. Under a compositing manager every picture is shown whole: GNOME's, given a
// window's new picture while still busy with the one before, can keep the one before; shown
// only where it changed, that part then stays on the screen beside newer pictures until it
// changes again, while shown whole, what the manager keeps is one picture the program made.
//
// THREADING: pure; the main thread's display callback asks it.
#pragma once

#include <cstdint>

namespace tq {

struct DrawSituation {
    bool new_frame = false;       // a frame not shown before was taken
    bool window_changed = false;  // resized, uncovered, or set to another mode
    bool texture_exists = false;
    // The texture holds the new frame's base picture or a newer one, at its size, unpadded:
    // uploading the frame's changed region brings it up to date.
    bool texture_holds_base = false;
    bool changed_everywhere = false;   // the new frame's changed region is all of it
    bool window_is_current = false;    // the window shows all that was drawn so far
    bool regions_presentable = false;  // the GL can show a rectangle of the drawing
    bool composited = false;           // a compositing manager shows the window
    bool paused = false;               // drawings are made but not shown
};

enum class Upload { nothing, changed_region, whole };
enum class Show { nothing, changed_region, whole };

struct DrawPlan {
    bool draw = false;
    Upload upload = Upload::nothing;
    // What is drawn is what is shown, or all of it when nothing is shown.
    Show show = Show::nothing;
};

DrawPlan plan_drawing(const DrawSituation& situation);

// Whether a texture that holds picture `texture_picture` (0: none known) is brought up to
// picture `picture` by uploading where that differs from `base_picture`: it holds the base
// picture, or one between the base and that one.
bool texture_holds_base(std::int64_t texture_picture, std::int64_t base_picture,
                        std::int64_t picture);

}  // namespace tq
