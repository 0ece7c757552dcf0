// Whether the display step builds a new picture of a page, and of how much. A pixel page:
// nothing, the region where the page changed since the last picture, or the whole picture.
// A text page: nothing, the cells that changed (with the cursor's and the blinking ones when
// their phase turned), or every cell. Comparing the page with its copy is the costly part,
// so it is asked for only when nothing else decides.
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

enum class TextNeed { nothing, changed_cells, every_cell };

struct TextPageFacts {
    bool copy_fits = false;         // a copy of the cells of the last picture, at the page's size
    bool last_frame_valid = false;  // no mode change since the last picture
    bool palette_changed = false;   // looked at only when the copy fits and the frame is valid
    bool cursor_moved = false;
    bool blink_phase_changed = false;
    bool cursor_phase_changed = false;
    bool cells_changed = false;  // the cells differ from the copy; known only once compared
};

// Whether the palette must be compared with its copy: only when the cells may be kept.
bool palette_comparison_decides(const TextPageFacts& facts);
// Whether the cells must be compared with their copy for text_frame_need to decide.
bool cell_comparison_decides(const TextPageFacts& facts);

TextNeed text_frame_need(const TextPageFacts& facts);

}  // namespace tq
