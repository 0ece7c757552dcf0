// Code page 437 glyph bitmaps, one bit per pixel, leftmost pixel in the high bit,
// rows top to bottom, glyph c at c * rows. Expanded to drawing tables by GlyphTables (fonts.h).
#pragma once

#include <array>
#include <cstdint>

namespace tq {

extern const std::array<std::uint8_t, 256 * 16> GLYPH_BITS_8X16;
extern const std::array<std::uint8_t, 256 * 8> GLYPH_BITS_8X8;

}  // namespace tq
