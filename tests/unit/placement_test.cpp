#include "runtime/window_model/placement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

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

// Guards the picture's edges in every mode: a target one pixel short or long (the last row or
// column under a bar or off the window), off-centre bars, or pixels that are not square. Every
// mode of the table, smoothed or not, in windows of the page's size, of other shapes, and
// smaller and larger than the page.
TEST(ComputePlacement, EveryModePutsThePicturesEdgesWhereItSays) {
    constexpr std::int32_t FW = 640, FH = 350;
    struct Window {
        std::int32_t width, height;
    };
    const Window windows[] = {{640, 350},  {1920, 1080}, {1400, 700}, {1366, 768}, {1280, 1024},
                              {1280, 700}, {641, 351},   {1279, 701}, {800, 600},  {320, 200}};
    for (const FullscreenModeFacts& facts : FULLSCREEN_MODES) {
        for (const bool smooth : {false, true}) {
            for (const Window& window : windows) {
                const std::int32_t ww = window.width, wh = window.height;
                SCOPED_TRACE(::testing::Message()
                             << "mode " << static_cast<int>(facts.mode)
                             << (smooth ? " smoothed" : "") << ", window " << ww << "x" << wh);
                const Placement p = compute_placement(FW, FH, ww, wh, facts.mode, smooth);
                const std::int32_t w = p.right - p.left + 1, h = p.bottom - p.top + 1;
                const auto expect_target = [&](std::int32_t right, std::int32_t bottom) {
                    EXPECT_EQ(p.left, 0);
                    EXPECT_EQ(p.top, 0);
                    EXPECT_EQ(p.right, right);
                    EXPECT_EQ(p.bottom, bottom);
                };
                if (!facts.scaled) {
                    // Pixel for pixel at the window's corner, whatever the window.
                    expect_target(FW - 1, FH - 1);
                } else if (!facts.keep_aspect) {
                    expect_target(ww - 1, wh - 1);
                } else {
                    // Inside the window, filling it across one way, centred the other, and of
                    // the page's shape to within the pixel the rounding may cost.
                    EXPECT_GE(p.left, 0);
                    EXPECT_GE(p.top, 0);
                    EXPECT_LE(p.right, ww - 1);
                    EXPECT_LE(p.bottom, wh - 1);
                    EXPECT_TRUE(w == ww || h == wh);
                    EXPECT_LE(std::abs(p.left - (ww - 1 - p.right)), 1);
                    EXPECT_LE(std::abs(p.top - (wh - 1 - p.bottom)), 1);
                    EXPECT_LE(std::abs(static_cast<double>(w) * FH - static_cast<double>(h) * FW),
                              std::max(FW, FH));
                }
                // Bars fill exactly what the picture leaves of the window.
                const Bars bars = !p.scaled || (w == ww && h == wh) ? Bars::none
                                  : w < ww                          ? Bars::left_right
                                                                    : Bars::top_bottom;
                EXPECT_EQ(p.bars, bars);
                EXPECT_EQ(p.smooth, smooth && p.scaled && !(ww == FW && wh == FH));
                // The whole page lands on the target; its first and last rows and columns on
                // the target's edges.
                const WindowRect whole = map_to_window(p, 0, 0, FW - 1, FH - 1);
                EXPECT_EQ(whole.x0, p.left);
                EXPECT_EQ(whole.y0, p.top);
                EXPECT_EQ(whole.x1, p.right);
                EXPECT_EQ(whole.y1, p.bottom);
                const WindowRect first = map_to_window(p, 0, 0, 0, 0);
                EXPECT_EQ(first.x0, p.left);
                EXPECT_EQ(first.y0, p.top);
                // Shrunk, the page shares window pixels between rows; grown, each row has its own.
                if (p.scale_x < 1.0f || p.scale_y < 1.0f) continue;
                const WindowRect last = map_to_window(p, FW - 1, FH - 1, FW - 1, FH - 1);
                EXPECT_GE(last.x1, p.right);
                EXPECT_GE(last.y1, p.bottom);
                EXPECT_LE(last.x0, p.right);
                EXPECT_LE(last.y0, p.bottom);
                EXPECT_GT(last.x0, first.x0);
                EXPECT_GT(last.y0, first.y0);
            }
        }
    }
}

}  // namespace
}  // namespace tq
