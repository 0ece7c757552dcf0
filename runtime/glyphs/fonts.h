// Font metrics and the glyph tables that text drawing and text frames read.
// Built once at start-up and read-only afterwards, so any thread may read them.
#pragma once

#include <array>
#include <cstdint>

namespace tq {

inline constexpr int FONT_8X8 = 8;
inline constexpr int FONT_8X14 = 14;
inline constexpr int FONT_8X16 = 16;

// Cell size by font number; fonts 9, 15 and 17 are the double-width cells of 8, 14, 16.
constexpr int font_width(int font) {
    return (font == 8 || font == 14 || font == 16)   ? 8
           : (font == 9 || font == 15 || font == 17) ? 16
                                                     : 0;
}
constexpr int font_height(int font) {
    return (font == 8 || font == 9)     ? 8
           : (font == 14 || font == 15) ? 14
           : (font == 16 || font == 17) ? 16
                                        : 0;
}

// One byte per glyph pixel, 0 (background) or 255 (foreground); glyph c of the 8x16 table
// starts at c * 128, of the 8x8 table at c * 64, rows of 8 bytes.
struct GlyphTables {
    std::array<std::uint8_t, 256 * 16 * 8> glyphs_8x16;
    std::array<std::uint8_t, 256 * 8 * 8> glyphs_8x8;

    GlyphTables();

    // First of the font_height(font) rows of 8 bytes that draw the glyph in that font:
    // the 8x14 cell is rows 1 to 14 of the 8x16 glyph. Null for a font without glyphs here.
    const std::uint8_t* rows(int font, std::uint8_t code) const;
};

}  // namespace tq
