/*
 * Measures where the diagonal's bright pixels lie on the screen and computes where the runtime's
 * placement code would put them. Both results are in screen coordinates, so a test can compare
 * them with `near` and print them with `describe`.
 */
#include "tests/e2e/diagonal_on_screen.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>

#include "runtime/display/placement.h"

namespace tq::e2e {

namespace {

constexpr int PAGE_WIDTH = 640;
constexpr int PAGE_HEIGHT = 350;
// The diagonal, in page pixels.
constexpr int DIAGONAL_X0 = 270, DIAGONAL_Y0 = 100, DIAGONAL_X1 = 369, DIAGONAL_Y1 = 199;
constexpr int TOLERANCE = 3;

// The top byte is ignored; every colour channel must exceed 160, so yellow 0xFFFF00 fails on blue.
bool bright(std::uint32_t p) {
    return ((p >> 16) & 0xFF) > 0xA0 && ((p >> 8) & 0xFF) > 0xA0 && (p & 0xFF) > 0xA0;
}

}  // namespace

Box diagonal_shown(XSession& x, const ScreenRect& rect) {
    const ScreenImage image = x.read_screen(rect);
    // Starts inverted, so the first bright pixel sets all four edges and none leaves it empty.
    Box box;
    for (int y = 0; y < image.rect.height; ++y) {
        for (int x0 = 0; x0 < image.rect.width; ++x0) {
            if (bright(image.pixels[static_cast<std::size_t>(y * image.rect.width + x0)])) {
                box.x0 = std::min(box.x0, image.rect.x + x0);
                box.y0 = std::min(box.y0, image.rect.y + y);
                box.x1 = std::max(box.x1, image.rect.x + x0);
                box.y1 = std::max(box.y1, image.rect.y + y);
            }
        }
    }
    return box;
}

Box diagonal_placed(const ScreenRect& window, FullscreenMode mode) {
    const Placement p =
        compute_placement(PAGE_WIDTH, PAGE_HEIGHT, window.width, window.height, mode, false);
    const WindowRect r = map_to_window(p, DIAGONAL_X0, DIAGONAL_Y0, DIAGONAL_X1, DIAGONAL_Y1);
    // The mapped corners are relative to the window, so its screen origin is added.
    return Box{window.x + r.x0, window.y + r.y0, window.x + r.x1, window.y + r.y1};
}

// Each edge may differ by 3, not 4; an empty box therefore never matches one on the screen.
bool near(const Box& a, const Box& b) {
    return std::abs(a.x0 - b.x0) <= TOLERANCE && std::abs(a.y0 - b.y0) <= TOLERANCE &&
           std::abs(a.x1 - b.x1) <= TOLERANCE && std::abs(a.y1 - b.y1) <= TOLERANCE;
}

std::string describe(const Box& b) {
    std::ostringstream out;
    out << "(" << b.x0 << "," << b.y0 << ")-(" << b.x1 << "," << b.y1 << ")";
    return out.str();
}

}  // namespace tq::e2e
