/*
 * Checks where a frame lands in a window, with which bars and whether it is smoothed. A table pins
 * compute_placement for each mode, then a second test passes its placement on to map_to_window, so
 * the two must agree on the edges.
 */
#include "runtime/display/placement.h"

#include <gtest/gtest.h>

namespace tq {
namespace {

struct PlacementCase {
    const char* name;
    std::int32_t fw, fh, ww, wh;
    FullscreenMode mode;
    // Only a request: rows that end up unscaled expect smooth to be false even when it is set.
    bool smooth_asked;
    // Inclusive window pixels, so a full 1920 wide target ends at 1919.
    std::int32_t left, top, right, bottom;
    Bars bars;
    bool smooth;
};

// Guards the letter-box arithmetic, which is done with single-precision ratios.
TEST(ComputePlacement, Table) {
    // Square takes the smaller ratio: 1400x700 gives min(2.1875, 2) = 2, so 1280 columns, 120 left
    // over and 60 to 1339. At 1080p, rows 16 to 1064 are 1049, one short of 350 * 3.
    const PlacementCase cases[] = {
        {"stretch fills 1080p", 640, 350, 1920, 1080, FullscreenMode::stretch, false, 0, 0, 1919,
         1079, Bars::none, false},
        {"square bars top and bottom", 640, 350, 1920, 1080, FullscreenMode::square, false, 0, 16,
         1919, 1064, Bars::top_bottom, false},
        {"square bars left and right", 640, 350, 1400, 700, FullscreenMode::square, false, 60, 0,
         1339, 699, Bars::left_right, false},
        {"frame equals window: unscaled, nearest", 640, 350, 640, 350, FullscreenMode::stretch,
         true, 0, 0, 639, 349, Bars::none, false},
        {"windowed is never scaled", 640, 350, 800, 600, FullscreenMode::off, true, 0, 0, 639, 349,
         Bars::none, false},
        {"smooth stretch", 640, 350, 1280, 700, FullscreenMode::stretch, true, 0, 0, 1279, 699,
         Bars::none, true},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Placement p = compute_placement(c.fw, c.fh, c.ww, c.wh, c.mode, c.smooth_asked);
        EXPECT_EQ(p.left, c.left);
        EXPECT_EQ(p.top, c.top);
        EXPECT_EQ(p.right, c.right);
        EXPECT_EQ(p.bottom, c.bottom);
        EXPECT_EQ(p.bars, c.bars);
        EXPECT_EQ(p.smooth, c.smooth);
    }
}

// The whole frame must map exactly onto the target rectangle, or an edge row goes missing.
TEST(ComputePlacement, WholeFrameMapsOntoTarget) {
    for (const auto mode : {FullscreenMode::stretch, FullscreenMode::square}) {
        const Placement p = compute_placement(640, 350, 1920, 1080, mode, false);
        const WindowRect r = map_to_window(p, 0, 0, 639, 349);
        EXPECT_EQ(r.x0, p.left);
        EXPECT_EQ(r.y0, p.top);
        EXPECT_EQ(r.x1, p.right);
        EXPECT_EQ(r.y1, p.bottom);
    }
    const Placement stretch =
        compute_placement(640, 350, 1920, 1080, FullscreenMode::stretch, false);
    EXPECT_FLOAT_EQ(stretch.scale_x, 3.0f);
    // 1080 / 350; a ratio of last pixels, 1079 / 349 = 3.0917, would fail.
    EXPECT_NEAR(stretch.scale_y, 3.0857, 1e-4);
}

}  // namespace
}  // namespace tq
