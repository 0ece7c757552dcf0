// Where a frame goes in the window: the pure geometry of presentation.
//
// THREADING: pure; the main thread's drawing asks it.
#pragma once

#include <cstdint>

#include "runtime/window_model/window_settings.h"

namespace tq {

// Where black bars fill the window beside a frame that keeps its aspect.
enum class Bars : std::int32_t { none, left_right, top_bottom };

struct Placement {
    bool scaled = false;
    bool keep_aspect = false;
    bool smooth = false;
    Bars bars = Bars::none;
    // Target rectangle in window pixels, inclusive, origin at the top-left corner.
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    float scale_x = 1.0f, scale_y = 1.0f;

    bool operator==(const Placement&) const = default;
};

struct WindowRect {
    std::int32_t x0, y0, x1, y1;  // inclusive
};

Placement compute_placement(std::int32_t frame_width, std::int32_t frame_height,
                            std::int32_t window_width, std::int32_t window_height,
                            FullscreenMode fullscreen_mode, bool fullscreen_smooth);

// Maps the frame rectangle (x0, y0)-(x1, y1) into the window by the placement.
WindowRect map_to_window(const Placement& placement, std::int32_t x0, std::int32_t y0,
                         std::int32_t x1, std::int32_t y1);

}  // namespace tq
