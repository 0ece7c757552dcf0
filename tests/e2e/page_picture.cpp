/*
 * Turns screenshots and dumped pages into grids of page pixels and answers questions about them by
 * exact colour comparison, without tolerance. Pixels that could not be read become UNEVEN, so
 * against a readable picture they count as unlike instead of passing for black. To find the cube,
 * a caller runs lit_pixels first and hands its result, with the same picture, to shown_distance,
 * which tries distances until one fits.
 */
#include "tests/e2e/page_picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "runtime/glyphs/fonts.h"

namespace tq::e2e {

PagePicture read_page(XSession& x) {
    const ScreenImage image = x.read_screen({0, 0, SCREEN_WIDTH, SCREEN_HEIGHT});
    PagePicture page;
    if (image.empty()) {
        std::fill(page.pixels.begin(), page.pixels.end(), UNEVEN);
        return page;
    }
    for (int y = 0; y < PAGE_HEIGHT; ++y) {
        for (int x0 = 0; x0 < PAGE_WIDTH; ++x0) {
            const int sx = x0 * STRETCH;
            const int sy = y * STRETCH;
            const std::uint32_t colour = image.at(sx, sy);
            // The last page pixel, (639, 349), needs screen pixels up to (1279, 699), the last
            // ones asked for.
            const bool even = image.at(sx + 1, sy) == colour && image.at(sx, sy + 1) == colour &&
                              image.at(sx + 1, sy + 1) == colour;
            page.at(x0, y) = even ? colour : UNEVEN;
        }
    }
    return page;
}

void save_page(const PagePicture& page, const std::string& path) {
    save_ppm(ScreenImage{{0, 0, PAGE_WIDTH, PAGE_HEIGHT}, page.pixels}, path);
}

// The file holds sixteen 32-bit colours in the machine's byte order, then one palette index byte
// per pixel, row by row.
std::optional<PagePicture> page_written(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::uint32_t palette[16] = {};
    in.read(reinterpret_cast<char*>(palette), sizeof palette);
    PagePicture page;
    for (std::uint32_t& pixel : page.pixels) {
        // Past the end of the file get() gives -1, so a page still being written has UNEVEN for
        // its missing pixels, and one with a short palette is UNEVEN throughout.
        const int index = in.get();
        pixel = index >= 0 && index < 16 ? palette[index] & 0xFFFFFF : UNEVEN;
    }
    return page;
}

// Call it only while a test is running: outside one, current_test_info() is null.
std::string picture_file(const char* name) {
    return std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
           name + ".ppm";
}

namespace {

const GlyphTables& glyph_tables() {
    static const GlyphTables tables;
    return tables;
}

}  // namespace

// Rows and columns count from 1: row 2, column 3 starts at pixel (16, 14). Background pixels must
// be BLACK, so leftovers of an older character make the cell fail. The caller keeps the cell on
// the page, within 25 rows and 80 columns.
bool cell_shows(const PagePicture& page, int row, int column, char code, std::uint32_t colour) {
    const std::uint8_t* glyph = glyph_tables().rows(FONT_8X14, static_cast<std::uint8_t>(code));
    for (int gy = 0; gy < CELL_HEIGHT; ++gy) {
        for (int gx = 0; gx < CELL_WIDTH; ++gx) {
            const std::uint32_t expected = glyph[gy * CELL_WIDTH + gx] != 0 ? colour : BLACK;
            if (page.at((column - 1) * CELL_WIDTH + gx, (row - 1) * CELL_HEIGHT + gy) != expected) {
                return false;
            }
        }
    }
    return true;
}

// Paints the black background too, replacing whatever the cells held.
void draw_text(PagePicture& page, int row, int column, std::string_view text,
               std::uint32_t colour) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int left = (column - 1 + static_cast<int>(i)) * CELL_WIDTH;
        const std::uint8_t* glyph =
            glyph_tables().rows(FONT_8X14, static_cast<std::uint8_t>(text[i]));
        for (int gy = 0; gy < CELL_HEIGHT; ++gy) {
            for (int gx = 0; gx < CELL_WIDTH; ++gx) {
                page.at(left + gx, (row - 1) * CELL_HEIGHT + gy) =
                    glyph[gy * CELL_WIDTH + gx] != 0 ? colour : BLACK;
            }
        }
    }
}

bool row_shows(const PagePicture& page, int row, int column, std::string_view text,
               std::uint32_t colour) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!cell_shows(page, row, column + static_cast<int>(i), text[i], colour)) return false;
    }
    return true;
}

std::string read_number_cells(const PagePicture& page, int row, int column, std::uint32_t colour) {
    constexpr std::string_view NUMBER_CHARACTERS = " 0123456789.-D+";
    std::string text;
    // Nothing is trimmed: from column 71 the result has ten characters, blanks included.
    for (int c = column; c <= PAGE_WIDTH / CELL_WIDTH; ++c) {
        const auto found =
            std::find_if(NUMBER_CHARACTERS.begin(), NUMBER_CHARACTERS.end(),
                         [&](char code) { return cell_shows(page, row, c, code, colour); });
        text.push_back(found != NUMBER_CHARACTERS.end() ? *found : '?');
    }
    return text;
}

int pixels_unlike(const PagePicture& page, const PagePicture& expected) {
    int wrong = 0;
    for (std::size_t i = 0; i < page.pixels.size(); ++i)
        wrong += page.pixels[i] != expected.pixels[i];
    return wrong;
}

namespace {

// The cube as the benchmark projects it, restated here: v * 256 / (z - distance) in extended
// precision, plus the centre and 200, through single precision to the nearest integer, then
// the offset.
int project(int v, int z, int distance, int centre, int offset) {
    // With v 10, z -10, distance 40, centre 160 and offset -50, 2560 / -50 is -51.2, the sum 308.8
    // rounds to 309, and the result is 259.
    const long double quotient =
        static_cast<long double>(v * 256) / static_cast<long double>(z - distance);
    const auto sum = static_cast<float>(quotient + centre + 200);
    return static_cast<int>(std::nearbyint(sum)) + offset;
}

}  // namespace

LitPixels lit_pixels(const PagePicture& page) {
    LitPixels lit;
    for (int y = 0; y < PAGE_HEIGHT; ++y) {
        for (int x = 0; x < PAGE_WIDTH; ++x) {
            const std::uint32_t colour = page.at(x, y);
            // UNEVEN counts as lit, so it adds a colour of its own and shown_distance then finds
            // no cube.
            if (colour == BLACK) continue;
            if (std::find(lit.colours.begin(), lit.colours.end(), colour) == lit.colours.end()) {
                lit.colours.push_back(colour);
            }
            lit.box.add(x, y);
        }
    }
    return lit;
}

std::optional<int> shown_distance(const PagePicture& page, const LitPixels& lit,
                                  std::uint32_t colour) {
    if (lit.colours != std::vector<std::uint32_t>{colour}) return std::nullopt;
    // Going from far to near, the largest fitting distance wins: at 800 and 795 alike the corners
    // fall on columns 307 and 313. Stopping at 40 keeps the divisor in project at -30 or below,
    // never zero, and the corners on the page.
    for (int distance = 800; distance >= 40; distance -= 5) {
        PixelBox corners;
        bool all_lit = true;
        for (const int cx : {-10, 10}) {
            for (const int cy : {-10, 10}) {
                for (const int cz : {-10, 10}) {
                    const int x = project(cx, cz, distance, 160, -50);
                    const int y = project(cy, cz, distance, 100, -150);
                    corners.add(x, y);
                    all_lit = all_lit && page.at(x, y) == colour;
                }
            }
        }
        if (all_lit && corners == lit.box) return distance;
    }
    return std::nullopt;
}

}  // namespace tq::e2e
