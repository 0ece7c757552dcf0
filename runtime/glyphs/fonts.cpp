/*
 * Unpacks the glyph bitmaps to one byte per pixel at construction, so that finding a glyph
 * afterwards is only an offset into one of two tables.
 */
#include "runtime/glyphs/fonts.h"

#include "runtime/glyphs/glyph_bitmaps.h"

namespace tq {

namespace {

template <std::size_t N, std::size_t M>
void expand(const std::array<std::uint8_t, N>& bits, std::array<std::uint8_t, M>& bytes) {
    static_assert(M == N * 8);
    for (std::size_t row = 0; row < N; ++row) {
        for (std::size_t bit = 0; bit < 8; ++bit) {
            // High bit first: 0xA0 becomes 255, 0, 255, then five zeros.
            bytes[row * 8 + bit] = (bits[row] & (0x80u >> bit)) ? 255 : 0;
        }
    }
}

}  // namespace

GlyphTables::GlyphTables() {
    expand(GLYPH_BITS_8X16, glyphs_8x16);
    expand(GLYPH_BITS_8X8, glyphs_8x8);
}

const std::uint8_t* GlyphTables::rows(int font, std::uint8_t code) const {
    switch (font) {
        case FONT_8X8:
            return glyphs_8x8.data() + code * 64;
        case FONT_8X14:
            // The 8 skips one row: code 65 starts at 65 * 128 + 8 = 8328.
            return glyphs_8x16.data() + code * 128 + 8;
        case FONT_8X16:
            return glyphs_8x16.data() + code * 128;
        default:
            return nullptr;
    }
}

}  // namespace tq
