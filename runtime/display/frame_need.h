// Whether the display step builds a new picture of a pixel page, and of how much: nothing,
// the region where the page changed since the last picture, or the whole picture. Comparing
// the page with its copy is the costly part, so it is asked for only when nothing else
// decides.
//
// THREADING: pure; the display step asks it on the display-loop thread.
#pragma once

namespace tq {

enum class FrameNeed { nothing, changed_region, whole_picture };

struct PageFacts {
    bool copy_fits = false;         // a copy of the page of the last picture, at the page's size
    bool forced = false;            // force_new_frame: the window settings changed
    bool last_frame_valid = false;  // no mode change since the last picture
    bool palette_changed = false;   // looked at only when the copy fits
    bool page_changed = false;      // the page differs from the copy; known only once compared
};

// Whether the page must be compared with its copy for frame_need to decide.
bool page_comparison_decides(const PageFacts& facts);

FrameNeed frame_need(const PageFacts& facts);

}  // namespace tq
