#include "runtime/display/frame_need.h"

namespace tq {

bool page_comparison_decides(const PageFacts& facts) {
    return facts.copy_fits && !facts.forced && facts.last_frame_valid && !facts.palette_changed;
}

FrameNeed frame_need(const PageFacts& facts) {
    if (!page_comparison_decides(facts)) return FrameNeed::whole_picture;
    return facts.page_changed ? FrameNeed::changed_region : FrameNeed::nothing;
}

}  // namespace tq
