#include "runtime/screen/line_drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "runtime/screen/line_accumulator.h"
#include "tests/support/test_support.h"

namespace tq {
namespace {

using Pixel = std::pair<int, int>;
using Pixels = std::set<Pixel>;

Pixels lit_pixels(const ScreenPage& page) {
    Pixels lit;
    for (int y = 0; y < page.height; ++y) {
        for (int x = 0; x < page.width; ++x) {
            if (page.pixels[static_cast<std::size_t>(y) * page.width + x] != 0) lit.insert({x, y});
        }
    }
    return lit;
}

struct LineFixture : testing::CoreFixture {
    ScreenPage& page = set_mode9();

    void draw(float x1, float y1, float x2, float y2, std::uint32_t colour = 15) {
        lines.draw_line(x1, y1, x2, y2, colour, 0, 0, LineGiven::first_point | LineGiven::colour);
    }
};

TEST(RoundHalfEven, TiesGoToEvenWithoutLosingLargeValues) {
    // Guards against rounding ties away from zero or mangling values past 2^23.
    const std::vector<std::pair<float, float>> cases = {
        {0.5f, 0.0f},   {1.5f, 2.0f},        {2.5f, 2.0f},   {-0.5f, 0.0f},
        {-1.5f, -2.0f}, {3.7f, 4.0f},        {-3.2f, -3.0f}, {8388609.0f, 8388609.0f},
        {1e10f, 1e10f}, {0.49999997f, 0.0f},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(round_half_even(in), out) << in;
}

struct ExactLine {
    const char* name;
    float x1, y1, x2, y2;
    Pixels expected;
};

TEST(DrawLine, ExactPixels) {
    // Guards against wrong stepping, rounding of the accumulator, clipping and coordinate
    // conversion in the cases whose pixels are known exactly.
    const std::vector<ExactLine> cases = {
        {"single point", 5, 7, 5, 7, {{5, 7}}},
        {"shallow, half rounds up", 0, 0, 4, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}}},
        {"half rounds away from zero, not to even",
         0,
         5,
         4,
         4,
         {{0, 5}, {1, 5}, {2, 5}, {3, 4}, {4, 4}}},
        {"diagonal down", 0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {"diagonal reversed", 3, 3, 0, 0, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {"anti-diagonal", 3, 0, 0, 3, {{3, 0}, {2, 1}, {1, 2}, {0, 3}}},
        {"wholly left of the view", -10, 5, -2, 9, {}},
        {"partly left of the view",
         -10,
         10,
         10,
         10,
         {{0, 10},
          {1, 10},
          {2, 10},
          {3, 10},
          {4, 10},
          {5, 10},
          {6, 10},
          {7, 10},
          {8, 10},
          {9, 10},
          {10, 10}}},
        {"clipped into the corner", -5, 5, 5, -5, {{0, 0}}},
        {"fractional coordinates round to even", 2.5f, 0.5f, 2.5f, 1.5f, {{2, 0}, {2, 1}, {2, 2}}},
    };
    for (const auto& c : cases) {
        LineFixture f;
        f.draw(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(lit_pixels(f.page), c.expected) << c.name;
        EXPECT_EQ(f.state.pending_error.load(), 0u) << c.name;
    }
}

struct Clip {
    std::int32_t x1, y1, x2, y2;
    ClippedLine expected;
};

TEST(ClipLine, MovesEndPointsOntoTheView) {
    // Guards against the wrong edge order, lost rounding of intersections (narrowed, ties to
    // even) and lines that miss a corner being drawn.
    const std::vector<Clip> cases = {
        {1, 2, 3, 4, {true, 1, 2, 3, 4}},
        {-10, 10, 10, 10, {true, 0, 10, 10, 10}},
        {650, 100, 600, 100, {true, 639, 100, 600, 100}},
        {-5, -5, 5, 5, {true, 0, 0, 5, 5}},
        {5, 5, -5, -5, {true, 5, 5, 0, 0}},
        {-1, 0, 7, 4, {true, 0, 0, 7, 4}},             // 0.5 rounds to 0
        {-3, 0, 5, 4, {true, 0, 2, 5, 4}},             // 1.5 rounds to 2
        {-5, 2, 2, -5, {false}},                       // passes outside the corner
        {-10, -10, 700, 400, {true, 7, 0, 612, 349}},  // top, then bottom edge
        {300, -50, 300, 400, {true, 300, 0, 300, 349}},
        {700, 5, 700, 5, {false}},
        {10, 400, 20, 500, {false}},
    };
    for (const auto& c : cases) {
        const ClippedLine r = clip_line(c.x1, c.y1, c.x2, c.y2, 0, 0, 639, 349);
        EXPECT_EQ(r.visible, c.expected.visible)
            << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
        if (!r.visible || !c.expected.visible) continue;
        EXPECT_EQ((std::vector{r.x1, r.y1, r.x2, r.y2}),
                  (std::vector{c.expected.x1, c.expected.y1, c.expected.x2, c.expected.y2}))
            << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    }
}

struct ClipView {
    const char* name;
    std::int32_t left, top, right, bottom;
};

// The page's own view and a view set inside it, so that no edge of a view is a page edge.
const ClipView CLIP_VIEWS[] = {{"page", 0, 0, 639, 349}, {"inner view", 100, 50, 200, 150}};

struct EdgeCase {
    std::string name;
    std::int32_t x1, y1, x2, y2;
    ClippedLine expected;
};

// For each side of the view: a line from outside that ends on the edge, one from inside that
// ends on it, one that leaves through it, one that runs along it from outside to outside, and
// one that runs along the first row or column past it.
std::vector<EdgeCase> edge_cases(const ClipView& v) {
    const std::int32_t l = v.left, t = v.top, r = v.right, b = v.bottom;
    const std::int32_t cx = (l + r) / 2, cy = (t + b) / 2;
    return {
        {"right: from outside onto the edge", r + 9, cy, r, cy, {true, r, cy, r, cy}},
        {"right: from inside onto the edge", cx, cy, r, cy, {true, cx, cy, r, cy}},
        {"right: leaving through the edge", cx, cy, r + 1, cy, {true, cx, cy, r, cy}},
        {"right: along the edge", r, t - 5, r, b + 5, {true, r, t, r, b}},
        {"right: along the first column past it", r + 1, t - 5, r + 1, b + 5, {false}},
        {"left: from outside onto the edge", l - 9, cy, l, cy, {true, l, cy, l, cy}},
        {"left: from inside onto the edge", cx, cy, l, cy, {true, cx, cy, l, cy}},
        {"left: leaving through the edge", cx, cy, l - 1, cy, {true, cx, cy, l, cy}},
        {"left: along the edge", l, b + 5, l, t - 5, {true, l, b, l, t}},
        {"left: along the first column past it", l - 1, t - 5, l - 1, b + 5, {false}},
        {"top: from outside onto the edge", cx, t - 9, cx, t, {true, cx, t, cx, t}},
        {"top: from inside onto the edge", cx, cy, cx, t, {true, cx, cy, cx, t}},
        {"top: leaving through the edge", cx, cy, cx, t - 1, {true, cx, cy, cx, t}},
        {"top: along the edge", l - 5, t, r + 5, t, {true, l, t, r, t}},
        {"top: along the first row past it", l - 5, t - 1, r + 5, t - 1, {false}},
        {"bottom: from outside onto the edge", cx, b + 9, cx, b, {true, cx, b, cx, b}},
        {"bottom: from inside onto the edge", cx, cy, cx, b, {true, cx, cy, cx, b}},
        {"bottom: leaving through the edge", cx, cy, cx, b + 1, {true, cx, cy, cx, b}},
        {"bottom: along the edge", r + 5, b, l - 5, b, {true, r, b, l, b}},
        {"bottom: along the first row past it", l - 5, b + 1, r + 5, b + 1, {false}},
    };
}

TEST(ClipLine, EveryEdgeOfEveryViewIsInclusive) {
    // Guards against an edge taken as exclusive (a line ending on the view's last column or
    // row clipped away or cut short) and against the row or column past an edge let in, on
    // each side of the page's view and of a view inside the page.
    for (const ClipView& v : CLIP_VIEWS) {
        for (const EdgeCase& c : edge_cases(v)) {
            SCOPED_TRACE(std::string(v.name) + ", " + c.name);
            const ClippedLine r =
                clip_line(c.x1, c.y1, c.x2, c.y2, v.left, v.top, v.right, v.bottom);
            ASSERT_EQ(r.visible, c.expected.visible);
            if (!r.visible) continue;
            EXPECT_EQ((std::vector{r.x1, r.y1, r.x2, r.y2}),
                      (std::vector{c.expected.x1, c.expected.y1, c.expected.x2, c.expected.y2}));
        }
    }
}

// The pixels of a horizontal, vertical or single-point run from a to b.
Pixels run_of(Pixel a, Pixel b) {
    Pixels run;
    for (int x = std::min(a.first, b.first); x <= std::max(a.first, b.first); ++x)
        for (int y = std::min(a.second, b.second); y <= std::max(a.second, b.second); ++y)
            run.insert({x, y});
    return run;
}

TEST(DrawLine, EveryEdgeOfEveryViewIsDrawnAndNothingPastIt) {
    // Guards the drawing through the page's view fields, including the path that skips the
    // clip when both ends lie inside: each edge's last column or row is set, the one past it
    // never.
    for (const ClipView& v : CLIP_VIEWS) {
        for (const EdgeCase& c : edge_cases(v)) {
            SCOPED_TRACE(std::string(v.name) + ", " + c.name);
            LineFixture f;
            f.page.view_left = v.left;
            f.page.view_top = v.top;
            f.page.view_right = v.right;
            f.page.view_bottom = v.bottom;
            f.draw(static_cast<float>(c.x1), static_cast<float>(c.y1), static_cast<float>(c.x2),
                   static_cast<float>(c.y2));
            const Pixels lit = lit_pixels(f.page);
            if (!c.expected.visible) {
                EXPECT_TRUE(lit.empty());
                continue;
            }
            const Pixel first{c.expected.x1, c.expected.y1}, second{c.expected.x2, c.expected.y2};
            if (first.first == second.first || first.second == second.second) {
                EXPECT_EQ(lit, run_of(first, second));
            } else {
                EXPECT_TRUE(lit.count(first) && lit.count(second));
            }
            for (const auto& [x, y] : lit) {
                EXPECT_TRUE(x >= v.left && x <= v.right && y >= v.top && y <= v.bottom)
                    << x << "," << y << " outside the view";
            }
        }
    }
}

TEST(DrawLine, WholeBitmapRulesInEveryOctant) {
    // Guards against gaps, doubled pixels, stray pixels and missed end points in any
    // direction, short or long, steep or shallow.
    const std::vector<std::pair<int, int>> ends = {
        {500, 180}, {500, 300}, {330, 340}, {321, 10},  {140, 176}, {140, 20},
        {300, 0},   {319, 349}, {637, 175}, {3, 174},   {320, 175}, {327, 178},
        {313, 171}, {420, 75},  {220, 275}, {611, 311},
    };
    for (const auto& [x2, y2] : ends) {
        LineFixture f;
        const int x1 = 320, y1 = 175;
        f.draw(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
               static_cast<float>(y2));
        const Pixels lit = lit_pixels(f.page);
        const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
        EXPECT_TRUE(lit.count({x1, y1}) && lit.count({x2, y2})) << x2 << "," << y2;
        EXPECT_EQ(static_cast<int>(lit.size()), std::max(dx, dy) + 1) << x2 << "," << y2;
        std::set<int> major;
        for (const auto& [x, y] : lit) {
            EXPECT_TRUE(x >= std::min(x1, x2) && x <= std::max(x1, x2) && y >= std::min(y1, y2) &&
                        y <= std::max(y1, y2))
                << x << "," << y << " outside the box of " << x2 << "," << y2;
            major.insert(dx > dy ? x : y);
        }
        EXPECT_EQ(major.size(), lit.size()) << "two pixels on one step towards " << x2 << "," << y2;
    }
}

TEST(DrawLine, ColourIsMaskedAndTheCursorMoves) {
    // Guards against colours past the page's depth spilling into other indexes, and against
    // the cursor being left behind.
    LineFixture f;
    f.draw(100, 50, 200, 80, 17);
    EXPECT_EQ(f.page.pixels[50 * 640 + 100], 1);
    EXPECT_EQ(f.page.pixels[80 * 640 + 200], 1);
    EXPECT_EQ(f.page.graphics_x, 200.0f);
    EXPECT_EQ(f.page.graphics_y, 80.0f);
}

TEST(DrawLine, CursorMovesEvenWhenNothingIsVisible) {
    // Guards against an early return for a clipped-away line skipping the cursor update.
    LineFixture f;
    f.draw(-10, 5, -2, 9);
    EXPECT_EQ(f.page.graphics_x, -2.0f);
    EXPECT_EQ(f.page.graphics_y, 9.0f);
}

struct GivenCase {
    const char* name;
    FlagSet<LineGiven> given;
    Pixel first, second;
    std::uint8_t colour;
};

TEST(DrawLine, GivenBitsChooseTheEndPointsAndColour) {
    // Guards against relative points being taken from the wrong cursor, and the foreground
    // not standing in for an omitted colour. The cursor starts at (10, 10), the call passes
    // (2, 3)-(4, 3) in colour 6; the foreground is 15.
    const std::vector<GivenCase> cases = {
        {"cursor as first point", LineGiven::colour, {10, 10}, {4, 3}, 6},
        {"second relative to the first",
         LineGiven::first_point | LineGiven::second_relative | LineGiven::colour,
         {2, 3},
         {6, 6},
         6},
        {"first relative to the cursor",
         LineGiven::first_point | LineGiven::first_relative | LineGiven::colour,
         {12, 13},
         {4, 3},
         6},
        {"foreground when no colour", LineGiven::first_point, {2, 3}, {4, 3}, 15},
    };
    for (const auto& c : cases) {
        LineFixture f;
        f.page.graphics_x = 10;
        f.page.graphics_y = 10;
        f.lines.draw_line(2, 3, 4, 3, 6, 0, 0, c.given);
        const Pixels lit = lit_pixels(f.page);
        const int steps = std::max(std::abs(c.first.first - c.second.first),
                                   std::abs(c.first.second - c.second.second));
        EXPECT_EQ(static_cast<int>(lit.size()), steps + 1) << c.name;
        EXPECT_TRUE(lit.count(c.first) && lit.count(c.second)) << c.name;
        EXPECT_EQ(f.page.graphics_x, static_cast<float>(c.second.first)) << c.name;
        EXPECT_EQ(f.page.graphics_y, static_cast<float>(c.second.second)) << c.name;
        for (const Pixel& p : lit) {
            EXPECT_EQ(f.page.pixels[static_cast<std::size_t>(p.second) * 640 + p.first], c.colour)
                << c.name;
        }
    }
}

TEST(DrawLine, RefusesTextPagesAndUnsupportedForms) {
    // Guards against writing cells as if they were pixels, and against box modes and
    // styles silently drawing a plain line.
    {
        testing::CoreFixture f;  // the start-up screen is a text page
        LineDrawing lines{f.state, f.errors, f.screen};
        ScreenPage& text = *f.screen.active_page();
        text.graphics_x = 3;
        lines.draw_line(1, 1, 5, 5, 4, 0, 0, LineGiven::first_point | LineGiven::colour);
        EXPECT_EQ(f.state.pending_error.load(), 5u);
        EXPECT_EQ(text.graphics_x, 3.0f);
    }
    const FlagSet<LineGiven> plain = LineGiven::first_point | LineGiven::colour;
    for (const auto& [box_mode, given] : std::vector<std::pair<int, FlagSet<LineGiven>>>{
             {1, plain}, {2, plain}, {0, plain | LineGiven::style}}) {
        LineFixture f;
        f.lines.draw_line(1, 1, 5, 5, 4, box_mode, 0xFFFF, given);
        EXPECT_EQ(f.state.pending_error.load(), 5u);
        EXPECT_TRUE(lit_pixels(f.page).empty());
    }
}

TEST(DrawLine, DoesNothingWhileAnErrorIsPending) {
    // Guards against drawing or moving the cursor after an earlier error in the statement.
    LineFixture f;
    f.state.pending_error.store(6);
    f.draw(1, 1, 5, 5);
    EXPECT_TRUE(lit_pixels(f.page).empty());
    EXPECT_EQ(f.page.graphics_x, 320.0f);
    EXPECT_EQ(f.state.pending_error.load(), 6u);
}

}  // namespace
}  // namespace tq

namespace tq {
namespace {

// Guards the integer stepping against any departure from the plain single-precision loop:
// start rows, rises and runs on a coarse grid of the 640x350 page, every third start row,
// fifth rise and seventh run (the whole page was checked once, 128 million lines, with the
// same comparison).
TEST(StepAccumulator, MatchesTheSinglePrecisionLoop) {
    std::vector<std::int32_t> expected(700), actual(700);
    long compared = 0;
    for (int start = 0; start <= 349; start += 3) {
        for (int rise = -start; start + rise <= 349; rise += 5) {
            for (int run = std::abs(rise) + 1; run <= 639; run += 7) {
                const float slope = static_cast<float>(rise) / static_cast<float>(run);
                step_accumulator_float(start, slope, run + 1, [&](std::int32_t i, std::int32_t v) {
                    expected[static_cast<std::size_t>(i)] = v;
                });
                step_accumulator(start, slope, run + 1, [&](std::int32_t i, std::int32_t v) {
                    actual[static_cast<std::size_t>(i)] = v;
                });
                ASSERT_TRUE(
                    std::equal(expected.begin(), expected.begin() + run + 1, actual.begin()))
                    << "start " << start << " rise " << rise << " run " << run;
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 100000);
}

}  // namespace
}  // namespace tq
