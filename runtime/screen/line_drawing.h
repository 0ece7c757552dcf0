// Straight lines on a pixel page: clipped to the page's view, stepped along the longer axis
// with a single-precision accumulator, one relaxed atomic byte store per pixel.
//
// THREADING: program thread only. The display loop may read the same page bytes at the same
// moment; page_memory.h makes that race-free without a lock.
#pragma once

#include <cstdint>

#include "runtime/core/error_trap.h"
#include "runtime/core/flag_set.h"
#include "runtime/screen/screen.h"
#include "runtime/screen/screen_page.h"

namespace tq {

// `given` flags of draw_line.
enum class LineGiven : std::int32_t {
    first_point = 1,
    second_relative = 2,
    first_relative = 4,
    colour = 8,
    style = 16,
};
template <>
inline constexpr bool is_flag<LineGiven> = true;

// draw_line's box mode for a plain line, the only one supported.
inline constexpr std::int32_t LINE_NO_BOX = 0;

// Nearest integer, ties to even, in the default rounding mode and without a library call:
// adding and taking away 2^23 leaves no fraction bits. Values from 2^23 up are integral.
inline float round_half_even(float v) {
    constexpr float TWO_POW_23 = 8388608.0f;
    const float magnitude = v < 0 ? -v : v;
    if (!(magnitude < TWO_POW_23)) return v;
    const float rounded = (magnitude + TWO_POW_23) - TWO_POW_23;
    return v < 0 ? -rounded : rounded;
}

struct ClippedLine {
    bool visible = false;
    std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// Clips a line to an inclusive rectangle, moving the first end point and then the second
// onto its edges.
ClippedLine clip_line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                      std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);

// Clips to the page's view and sets the line's pixels; the page has one byte per pixel.
void stroke_line(ScreenPage& page, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                 std::int32_t y2, std::uint32_t colour);

// draw_line on the screen's active page, from the graphics cursor, in the foreground when no
// colour is given.
class LineDrawing {
  public:
    LineDrawing(const FrameState& state, ErrorTrap& errors, Screen& screen);

    // Box modes, line styles, coordinate mappings and pages of more than one byte per pixel
    // are refused with error 5.
    void draw_line(float x1, float y1, float x2, float y2, std::uint32_t colour,
                   std::int32_t box_mode, std::int32_t style, FlagSet<LineGiven> given);

  private:
    const FrameState& state_;
    ErrorTrap& errors_;
    Screen& screen_;
};

}  // namespace tq
