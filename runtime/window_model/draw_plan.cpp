#include "runtime/window_model/draw_plan.h"

namespace tq {

DrawPlan plan_drawing(const DrawSituation& s) {
    DrawPlan plan;
    // A drawing held by Pause is still owed to the window once the pause is over.
    const bool drawing_owed = !s.window_is_current && !s.paused;
    if (!s.new_frame && !s.window_changed && s.texture_exists && !drawing_owed) return plan;
    plan.draw = true;
    const bool region_upload = s.new_frame && s.texture_holds_base && !s.changed_everywhere;
    if (s.new_frame || !s.texture_exists) {
        plan.upload = region_upload ? Upload::changed_region : Upload::whole;
    }
    // The window must show the base picture, and nothing else may have changed it.
    const bool region_show = region_upload && !s.window_changed && s.window_is_current &&
                             s.regions_presentable && !s.composited;
    // Pause holds back new pictures, not the window's own: uncovered or changed, the window
    // would show what another window left there, or parts of two drawings, until the pause
    // ends.
    if (s.paused && !s.window_changed) {
        plan.show = Show::nothing;
    } else {
        plan.show = region_show ? Show::changed_region : Show::whole;
    }
    return plan;
}

bool texture_holds_base(std::int64_t texture_picture, std::int64_t base_picture,
                        std::int64_t picture) {
    return base_picture > 0 && texture_picture >= base_picture && texture_picture < picture;
}

}  // namespace tq
