/*
 * Turns a line request into pixels: draw_line resolves the end points against the page's graphics
 * cursor and rounds them to integers, then stroke_line cuts the line to the view with clip_line
 * where needed and walks its longer axis. The cursor is the state that links calls, since an
 * accepted line leaves it at its second end point for the next one to start from. Clipping has to
 * come before the pixel loop, which writes without testing coordinates.
 */
#include "runtime/screen/line_drawing.h"

#include <xmmintrin.h>

#include <cmath>
#include <cstdlib>

#include "runtime/core/error_messages.h"
#include "runtime/screen/line_accumulator.h"

namespace tq {

namespace {

struct View {
    std::int32_t left, top, right, bottom;
};

bool outside(std::int32_t x, std::int32_t y, const View& v) {
    return x < v.left || x > v.right || y < v.top || y > v.bottom;
}

// Clip intersections are narrowed to single precision before rounding.
std::int32_t round_clip_coordinate(double v) {
    return static_cast<std::int32_t>(round_half_even(static_cast<float>(v)));
}

// Moves (px, py) onto the first view edge, in the order right, left, top, bottom, that the
// line towards (qx, qy) crosses inside the view. A zero divisor gives an infinite slope.
bool move_onto_view(std::int32_t& px, std::int32_t& py, std::int32_t qx, std::int32_t qy,
                    const View& v) {
    const double x = px;
    const double y = py;
    // The divisors are absolute, so each slope's sign tells the direction of travel towards (qx,
    // qy). A horizontal line has my 0, which fails the top and bottom tests, so its infinite mx is
    // not multiplied.
    const double mx = (qx - x) / std::fabs(qy - y);
    const double my = (qy - y) / std::fabs(qx - x);
    // With a right edge of 319, a line from (339, 10) to (299, 50) has mx -1 and my 1: yi is 10 +
    // 20 = 30, and the point becomes (319, 30).
    if (x > v.right && mx < 0) {
        const double yi = y + my * (x - v.right);
        if (v.top <= yi && yi <= v.bottom) {
            px = v.right;
            py = round_clip_coordinate(yi);
            return true;
        }
    }
    if (x < v.left && mx > 0) {
        const double yi = y + my * (v.left - x);
        if (v.top <= yi && yi <= v.bottom) {
            px = v.left;
            py = round_clip_coordinate(yi);
            return true;
        }
    }
    if (y < v.top && my > 0) {
        const double xi = x + mx * (v.top - y);
        if (v.left <= xi && xi <= v.right) {
            px = round_clip_coordinate(xi);
            py = v.top;
            return true;
        }
    }
    if (y > v.bottom && my < 0) {
        const double xi = x + mx * (y - v.bottom);
        if (v.left <= xi && xi <= v.right) {
            px = round_clip_coordinate(xi);
            py = v.bottom;
            return true;
        }
    }
    // The line passes beside the view, for instance past a corner; clip_line then reports it as
    // not visible.
    return false;
}

// Nearest integer, ties to even: the processor's default rounding in one instruction, with
// values beyond 32 bits (and NaN, as the lowest) held at the ends of the range.
std::int32_t to_coordinate(float v) {
    if (v > -2147483648.0f && v < 2147483648.0f) return _mm_cvtss_si32(_mm_set_ss(v));
    return v > 0 ? INT32_MAX : INT32_MIN;
}

}  // namespace

ClippedLine clip_line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                      std::int32_t left, std::int32_t top, std::int32_t right,
                      std::int32_t bottom) {
    const View v{left, top, right, bottom};
    const bool same_point = x1 == x2 && y1 == y2;
    if (!outside(x1, y1, v)) {
        if (same_point) return {true, x1, y1, x2, y2};
    } else {
        // A single point has no direction: both slopes in move_onto_view would be 0 / 0.
        if (same_point) return {};
        if ((x1 < left && x2 < left) || (x1 > right && x2 > right) || (y1 < top && y2 < top) ||
            (y1 > bottom && y2 > bottom)) {
            return {};
        }
        if (!move_onto_view(x1, y1, x2, y2, v)) return {};
    }
    // The second point is moved towards the first as already moved and rounded, so swapping the
    // two steps could change the result.
    if (outside(x2, y2, v) && !move_onto_view(x2, y2, x1, y1, v)) return {};
    return {true, x1, y1, x2, y2};
}

void stroke_line(ScreenPage& page, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                 std::int32_t y2, std::uint32_t colour) {
    const View view{page.view_left, page.view_top, page.view_right, page.view_bottom};
    ClippedLine line{true, x1, y1, x2, y2};
    // The benchmark's lines never leave the view; only other lines pay for the clip.
    if (outside(x1, y1, view) || outside(x2, y2, view)) {
        line = clip_line(x1, y1, x2, y2, view.left, view.top, view.right, view.bottom);
        if (!line.visible) return;
    }
    // set_pixel's effect with the page's fields held in locals: a byte store may alias
    // them, so going through the page would reload them for every pixel.
    std::uint8_t* const pixels = page.pixels;
    const std::size_t stride = page.width;
    const auto value = static_cast<std::uint8_t>(colour & page.colour_mask);
    const auto plot = [&](std::int32_t x, std::int32_t y) {
        // The offset relies on the view lying within the page, as coordinates are checked against
        // the view alone.
        page_memory::store_byte(
            pixels + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x), value);
    };
    const std::int32_t dx = std::abs(line.x1 - line.x2);
    const std::int32_t dy = std::abs(line.y1 - line.y2);
    if (dx > dy) {
        // dx exceeds dy here, so it cannot be zero. From (0, 0) to (4, 2) the slope is 0.5 and the
        // five steps give y 0, 1, 1, 2, 2, both ends included.
        const float slope = static_cast<float>(line.y2 - line.y1) / static_cast<float>(dx);
        const std::int32_t step = line.x2 >= line.x1 ? 1 : -1;
        step_accumulator(line.y1, slope, dx + 1,
                         [&](std::int32_t i, std::int32_t y) { plot(line.x1 + i * step, y); });
    } else {
        // Exact diagonals come here too. A dy of 0 means dx is 0 as well: slope 0 and a count of 1
        // plot the single point.
        const float slope =
            dy != 0 ? static_cast<float>(line.x2 - line.x1) / static_cast<float>(dy) : 0.0f;
        const std::int32_t step = line.y2 >= line.y1 ? 1 : -1;
        step_accumulator(line.x1, slope, dy + 1,
                         [&](std::int32_t i, std::int32_t x) { plot(x, line.y1 + i * step); });
    }
}

// Holds references, so all three objects must outlive this one.
LineDrawing::LineDrawing(const FrameState& state, ErrorTrap& errors, Screen& screen)
    : state_(state), errors_(errors), screen_(screen) {}

void LineDrawing::draw_line(float x1, float y1, float x2, float y2, std::uint32_t colour,
                            std::int32_t box_mode, [[maybe_unused]] std::int32_t style,
                            FlagSet<LineGiven> given) {
    if (state_.error_pending()) return;
    ScreenPage* page = screen_.active_page();
    // Refusal comes before the cursor is touched, so a refused line leaves it where it was.
    if (page == nullptr || page->is_text != 0 || page->pixel_bytes != 1 ||
        page->coordinate_mapping != 0 || box_mode != LINE_NO_BOX || given.has(LineGiven::style)) {
        errors_.raise_error(ILLEGAL_FUNCTION_CALL);
        return;
    }
    if (given.has(LineGiven::first_point)) {
        if (given.has(LineGiven::first_relative)) {
            x1 += page->graphics_x;
            y1 += page->graphics_y;
        }
        page->graphics_x = x1;
        page->graphics_y = y1;
    } else {
        x1 = page->graphics_x;
        y1 = page->graphics_y;
    }
    // The cursor now holds the first point, so a relative second point is an offset from that.
    // With the cursor at (100, 50), a relative first point (10, 5) gives (110, 55), and a relative
    // second point (20, 0) then gives (130, 55).
    if (given.has(LineGiven::second_relative)) {
        x2 += page->graphics_x;
        y2 += page->graphics_y;
    }
    // The cursor takes the end point before rounding and clipping, so fractions carry into later
    // relative lines and it moves even when nothing is visible.
    page->graphics_x = x2;
    page->graphics_y = y2;
    if (!given.has(LineGiven::colour)) colour = page->foreground;
    stroke_line(*page, to_coordinate(x1), to_coordinate(y1), to_coordinate(x2), to_coordinate(y2),
                colour);
}

}  // namespace tq
