/*
 * Computes the rectangle a frame fills in the window and maps parts of the frame into it.
 * compute_placement settles the inclusive edges first and derives the scales from them, so the
 * scales include any rounding of the bars. map_to_window then needs only the scales and the
 * top-left corner.
 */
#include "runtime/window_model/placement.h"

#include <cmath>
#include <cstdlib>

namespace tq {

Placement compute_placement(std::int32_t frame_width, std::int32_t frame_height,
                            std::int32_t window_width, std::int32_t window_height,
                            FullscreenMode fullscreen_mode, bool fullscreen_smooth) {
    const FullscreenModeFacts& mode = facts_of(fullscreen_mode);
    Placement p;
    p.scaled = mode.scaled;
    p.keep_aspect = mode.keep_aspect;
    p.smooth = mode.scaled && fullscreen_smooth;
    // One frame pixel per window pixel: the scales stay 1, there are no bars, and smoothing is
    // dropped even in full screen.
    if (frame_width == window_width && frame_height == window_height) {
        p.right = frame_width - 1;
        p.bottom = frame_height - 1;
        p.smooth = false;
        return p;
    }
    // The ratios are stored in single precision and the bar sizes computed from them in
    // double: 1920 / (640 / 350f) then falls just short of 1050, giving 1049 rows.
    const float window_aspect =
        static_cast<float>(window_width) / static_cast<float>(window_height);
    const float frame_aspect = static_cast<float>(frame_width) / static_cast<float>(frame_height);
    if (!p.scaled) {
        p.right = frame_width - 1;
        p.bottom = frame_height - 1;
    } else if (!p.keep_aspect || frame_aspect == window_aspect) {
        p.right = window_width - 1;
        p.bottom = window_height - 1;
    } else if (window_aspect > frame_aspect) {
        const auto w = static_cast<std::int32_t>(static_cast<double>(window_height) * frame_aspect);
        p.left = window_width / 2 - w / 2;
        p.right = p.left + w - 1;
        p.bottom = window_height - 1;
        p.bars = Bars::left_right;
    } else {
        // A 640x350 frame in a 1920x1200 window gets 1049 rows: top is 600 - 524 = 76 and bottom
        // 1124, leaving 76 black rows above and 75 below.
        const auto h = static_cast<std::int32_t>(static_cast<double>(window_width) / frame_aspect);
        p.top = window_height / 2 - h / 2;
        p.bottom = p.top + h - 1;
        p.right = window_width - 1;
        p.bars = Bars::top_bottom;
    }
    p.scale_x = static_cast<float>(p.right - p.left + 1) / static_cast<float>(frame_width);
    p.scale_y = static_cast<float>(p.bottom - p.top + 1) / static_cast<float>(frame_height);
    return p;
}

WindowRect map_to_window(const Placement& placement, std::int32_t x0, std::int32_t y0,
                         std::int32_t x1, std::int32_t y1) {
    WindowRect r;
    r.x0 = static_cast<std::int32_t>(std::nearbyint(static_cast<float>(x0) * placement.scale_x)) +
           placement.left;
    r.y0 = static_cast<std::int32_t>(std::nearbyint(static_cast<float>(y0) * placement.scale_y)) +
           placement.top;
    // Adding 0.99 before truncation rounds nearly every fractional size up, so the edge of a
    // changed part isn't cut off. At scale 2.25, columns 1 to 2 start at 2 and take 4.5 + 0.99,
    // cut to 5 pixels: 2 to 6, before left is added.
    const auto w = static_cast<std::int32_t>(
        static_cast<float>(std::abs(x1 - x0) + 1) * placement.scale_x + 0.99f);
    const auto h = static_cast<std::int32_t>(
        static_cast<float>(std::abs(y1 - y0) + 1) * placement.scale_y + 0.99f);
    r.x1 = r.x0 + w - 1;
    r.y1 = r.y0 + h - 1;
    return r;
}

}  // namespace tq
