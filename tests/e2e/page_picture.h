// The program's 640x350 page as an end-to-end test sees it: a screenshot of the 1280x700
// screen brought back to page pixels, and what can be read from it (text cells, a printed
// number, the projected cube).
//
// THREADING: the test thread only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/rig/x_session.h"

namespace tq::e2e {

// The 640x350 page stretches exactly 2x on this screen.
inline constexpr int SCREEN_WIDTH = 1280;
inline constexpr int SCREEN_HEIGHT = 700;
inline constexpr int STRETCH = 2;
inline constexpr int PAGE_WIDTH = 640;
inline constexpr int PAGE_HEIGHT = 350;
inline constexpr int CELL_WIDTH = 8;
inline constexpr int CELL_HEIGHT = 14;

inline constexpr std::uint32_t BLACK = 0x000000;
inline constexpr std::uint32_t BLUE = 0x0000AA;         // colour 1, the first pass
inline constexpr std::uint32_t GREEN = 0x00AA00;        // colour 2, the second pass
inline constexpr std::uint32_t LIGHT_GREEN = 0x55FF55;  // colour 10
inline constexpr std::uint32_t LIGHT_CYAN = 0x55FFFF;   // colour 11
inline constexpr std::uint32_t WHITE = 0xFFFFFF;        // colour 15
// A page pixel whose 2x2 block on the screen is not one colour: matches no expectation.
inline constexpr std::uint32_t UNEVEN = 0xFF000000;

// The screen's picture brought back to page pixels.
struct PagePicture {
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(PAGE_WIDTH * PAGE_HEIGHT, BLACK);

    std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y * PAGE_WIDTH + x)];
    }
    std::uint32_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y * PAGE_WIDTH + x)]; }
    bool operator==(const PagePicture&) const = default;
};

// Each page pixel from its 2x2 block of screen pixels; UNEVEN where the block is not one
// colour, every pixel UNEVEN when the screen cannot be read.
PagePicture read_page(XSession& x);
void save_page(const PagePicture& page, const std::string& path);
// The page a test program wrote (tests/e2e/programs/page_dump.h), as the screen should show
// it; nullopt while the file is not there.
std::optional<PagePicture> page_written(const std::string& path);
// "<current test's name>-<name>.ppm", for pictures saved on failure.
std::string picture_file(const char* name);

// Text cells as the page draws them: 8x14 cells from rows 1 to 14 of the 8x16 glyphs, the
// foreground on black.
bool cell_shows(const PagePicture& page, int row, int column, char code, std::uint32_t colour);
void draw_text(PagePicture& page, int row, int column, std::string_view text, std::uint32_t colour);
bool row_shows(const PagePicture& page, int row, int column, std::string_view text,
               std::uint32_t colour);
// Reads the cells from `column` to the end of the row, each matched exactly against the
// characters a printed number can hold; '?' for a cell that is none of them.
std::string read_number_cells(const PagePicture& page, int row, int column, std::uint32_t colour);
int pixels_unlike(const PagePicture& page, const PagePicture& expected);

struct PixelBox {
    int left = PAGE_WIDTH, top = PAGE_HEIGHT, right = -1, bottom = -1;

    void add(int x, int y) {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
    }
    bool operator==(const PixelBox&) const = default;
};

// What a picture of the animation holds: the box around its lit pixels and their colours.
struct LitPixels {
    PixelBox box;
    std::vector<std::uint32_t> colours;
};

LitPixels lit_pixels(const PagePicture& page);

// The animation distance whose projected cube the picture shows in `colour`: each of the
// eight corners lit in that colour and nothing lit outside the corners' box.
std::optional<int> shown_distance(const PagePicture& page, const LitPixels& lit,
                                  std::uint32_t colour);

}  // namespace tq::e2e
