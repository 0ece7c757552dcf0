/*
 * Computes where a frame lands in the window and maps frame rectangles there. compute_placement
 * picks an inclusive target rectangle by mode and aspect and derives the two scales from it;
 * map_to_window then applies those scales and the top-left offset.
 */
#include "runtime/display/placement.h"

#include <cmath>
#include <cstdlib>

namespace tq {

Placement compute_placement(std::int32_t fw, std::int32_t fh, std::int32_t ww, std::int32_t wh,
                            FullscreenMode fullscreen_mode, bool fullscreen_smooth) {
    const FullscreenModeFacts& mode = facts_of(fullscreen_mode);
    Placement p;
    p.scaled = mode.scaled;
    p.keep_aspect = mode.keep_aspect;
    p.smooth = mode.scaled && fullscreen_smooth;
    // A window of the frame's exact size needs no scaling, so the default scales of 1 stay and
    // smoothing is turned off.
    if (fw == ww && fh == wh) {
        p.right = fw - 1;
        p.bottom = fh - 1;
        p.smooth = false;
        return p;
    }
    // The ratios are stored in single precision and the bar sizes computed from them in
    // double: 1920 / (640 / 350f) then falls just short of 1050, giving 1049 rows.
    const float window_aspect = static_cast<float>(ww) / static_cast<float>(wh);
    const float frame_aspect = static_cast<float>(fw) / static_cast<float>(fh);
    if (!p.scaled) {
        p.right = fw - 1;
        p.bottom = fh - 1;
    } else if (!p.keep_aspect || frame_aspect == window_aspect) {
        p.right = ww - 1;
        p.bottom = wh - 1;
    } else if (window_aspect > frame_aspect) {
        // 640x400 in 1920x1080: w is 1728, left is 960 - 864 = 96 and right is 1823, leaving 96
        // black columns on each side.
        const auto w = static_cast<std::int32_t>(static_cast<double>(wh) * frame_aspect);
        p.left = ww / 2 - w / 2;
        p.right = p.left + w - 1;
        p.bottom = wh - 1;
        p.bars = Bars::left_right;
    } else {
        const auto h = static_cast<std::int32_t>(static_cast<double>(ww) / frame_aspect);
        p.top = wh / 2 - h / 2;
        p.bottom = p.top + h - 1;
        p.right = ww - 1;
        p.bars = Bars::top_bottom;
    }
    p.scale_x = static_cast<float>(p.right - p.left + 1) / static_cast<float>(fw);
    p.scale_y = static_cast<float>(p.bottom - p.top + 1) / static_cast<float>(fh);
    return p;
}

WindowRect map_to_window(const Placement& p, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                         std::int32_t y1) {
    WindowRect r;
    r.x0 = static_cast<std::int32_t>(std::nearbyint(static_cast<float>(x0) * p.scale_x)) + p.left;
    r.y0 = static_cast<std::int32_t>(std::nearbyint(static_cast<float>(y0) * p.scale_y)) + p.top;
    // Adding 0.99 before truncating rounds a fraction up: one pixel at scale 2.7 covers 3 (3.69
    // cut), while 640 at scale 1 stays 640.
    const auto w =
        static_cast<std::int32_t>(static_cast<float>(std::abs(x1 - x0) + 1) * p.scale_x + 0.99f);
    const auto h =
        static_cast<std::int32_t>(static_cast<float>(std::abs(y1 - y0) + 1) * p.scale_y + 0.99f);
    r.x1 = r.x0 + w - 1;
    r.y1 = r.y0 + h - 1;
    return r;
}

}  // namespace tq
