/*
 * Turns facts about a page and its last picture into how much to rebuild: a missing copy, a mode
 * change or a new palette settles the answer before page_changed or cells_changed is read, since
 * those may not have been compared yet.
 */
#include "runtime/display/frame_need.h"

namespace tq {

bool page_comparison_decides(const PageFacts& facts) {
    return facts.copy_fits && !facts.forced && facts.last_frame_valid && !facts.palette_changed;
}

FrameNeed frame_need(const PageFacts& facts) {
    if (!page_comparison_decides(facts)) return FrameNeed::whole_picture;
    return facts.page_changed ? FrameNeed::changed_region : FrameNeed::nothing;
}

bool palette_comparison_decides(const TextPageFacts& facts) {
    return facts.copy_fits && facts.last_frame_valid;
}

bool cell_comparison_decides(const TextPageFacts& facts) {
    return palette_comparison_decides(facts) && !facts.palette_changed && !facts.cursor_moved &&
           !facts.blink_phase_changed && !facts.cursor_phase_changed;
}

TextNeed text_frame_need(const TextPageFacts& facts) {
    if (!palette_comparison_decides(facts) || facts.palette_changed) return TextNeed::every_cell;
    // A moved cursor or a turned phase gives changed_cells even when cells_changed is false.
    if (cell_comparison_decides(facts) && !facts.cells_changed) return TextNeed::nothing;
    return TextNeed::changed_cells;
}

}  // namespace tq
