/*
 * Measures the picture on the screen and compares it with what the runtime's placement code
 * predicts. For the diagonal, a scan of a screen image gives the box around its bright pixels, the
 * placement gives the box expected, and a tolerant comparison decides between them. For the page's
 * frame, the placement's edges yield a list of window rows and columns, each with the kind of
 * pixel it must hold, and every mismatch goes into one text. Boxes are in screen pixels, while the
 * placement and the frame's lines count from the window's corner, so the window's origin is added
 * wherever the two meet.
 */
#include "tests/e2e/diagonal_on_screen.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>

#include "runtime/window_model/placement.h"

namespace tq::e2e {

namespace {

constexpr int PAGE_WIDTH = 640;
constexpr int PAGE_HEIGHT = 350;
// The diagonal, in page pixels.
constexpr int DIAGONAL_X0 = 270, DIAGONAL_Y0 = 100, DIAGONAL_X1 = 369, DIAGONAL_Y1 = 199;
constexpr int TOLERANCE = 3;

// All three channels must exceed 0xA0, so a strong green alone does not count: 0x55FF55 fails on
// its red, 0x55.
bool bright(std::uint32_t p) {
    return ((p >> 16) & 0xFF) > 0xA0 && ((p >> 8) & 0xFF) > 0xA0 && (p & 0xFF) > 0xA0;
}

// The frame's colour 10; not bright, so the diagonal's box never takes it in.
constexpr std::uint32_t FRAME = 0x55FF55;
constexpr std::uint32_t BLACK = 0x000000;

enum class Expected { frame, inside, beyond };

bool as_expected(std::uint32_t p, Expected expected, bool smooth) {
    const std::uint32_t red = (p >> 16) & 0xFF, green = (p >> 8) & 0xFF, blue = p & 0xFF;
    // Smoothing blends the frame's texels with their black neighbours, the frame's the most
    // at its own pixels.
    const bool mostly_frame = green >= 0x80 && red < green && blue < green;
    // Smoothing loosens the frame and the rows just inside it, but what lies beyond must be pure
    // black in either case. Half frame and half black, about 0x2A7F2A, has green just under 0x80
    // and so no longer counts as frame.
    switch (expected) {
        case Expected::frame:
            return smooth ? mostly_frame : p == FRAME;
        case Expected::inside:
            return smooth ? !mostly_frame : p == BLACK;
        case Expected::beyond:
            return p == BLACK;
    }
    return false;
}

// A row (x0 < x1) or column of window pixels that must all be as expected.
struct Line {
    const char* name;
    Expected expected;
    int x0, y0, x1, y1;
};

}  // namespace

Box diagonal_shown(XSession& x, const ScreenRect& rect) {
    return diagonal_shown(x.read_screen(rect));
}

Box diagonal_shown(const ScreenImage& image) {
    // Starts empty, so the first bright pixel sets all four sides; with none, x1 stays below x0.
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
    // The mapped corners count from the window's corner; adding its origin makes them comparable
    // with a box read off the screen.
    return Box{window.x + r.x0, window.y + r.y0, window.x + r.x1, window.y + r.y1};
}

// Each side is compared by itself: 3 pixels off passes, 4 fails. An empty box, with x0 at 1 << 30,
// is near no box on a real screen.
bool near(const Box& a, const Box& b) {
    return std::abs(a.x0 - b.x0) <= TOLERANCE && std::abs(a.y0 - b.y0) <= TOLERANCE &&
           std::abs(a.x1 - b.x1) <= TOLERANCE && std::abs(a.y1 - b.y1) <= TOLERANCE;
}

std::string frame_edges_wrong(const ScreenImage& window_image, FullscreenMode mode, bool smooth) {
    const int width = window_image.rect.width, height = window_image.rect.height;
    if (window_image.empty()) return "no picture of the window";
    const Placement p = compute_placement(PAGE_WIDTH, PAGE_HEIGHT, width, height, mode, smooth);
    // The window pixels in the middle of the page's second and last but one rows and columns.
    const int second_row = p.top + static_cast<int>(1.5f * p.scale_y);
    // Page row 348 of 0 to 349 has its middle at 348.5, which is 350 - 1.5; at a scale of 2 that
    // is 697 pixels below the top.
    const int last_but_one_row = p.top + static_cast<int>((PAGE_HEIGHT - 1.5f) * p.scale_y);
    const int second_column = p.left + static_cast<int>(1.5f * p.scale_x);
    const int last_but_one_column = p.left + static_cast<int>((PAGE_WIDTH - 1.5f) * p.scale_x);
    // The placement's right and bottom are the last pixels of the picture, so beyond starts one
    // further. The inside lines stop at the second and last but one rows and columns, or their
    // ends would run into the frame.
    const Line lines[] = {
        {"first row", Expected::frame, p.left, p.top, p.right, p.top},
        {"last row", Expected::frame, p.left, p.bottom, p.right, p.bottom},
        {"first column", Expected::frame, p.left, p.top, p.left, p.bottom},
        {"last column", Expected::frame, p.right, p.top, p.right, p.bottom},
        {"second row", Expected::inside, second_column, second_row, last_but_one_column,
         second_row},
        {"last row but one", Expected::inside, second_column, last_but_one_row, last_but_one_column,
         last_but_one_row},
        {"second column", Expected::inside, second_column, second_row, second_column,
         last_but_one_row},
        {"last column but one", Expected::inside, last_but_one_column, second_row,
         last_but_one_column, last_but_one_row},
        {"above the first row", Expected::beyond, 0, p.top - 1, width - 1, p.top - 1},
        {"below the last row", Expected::beyond, 0, p.bottom + 1, width - 1, p.bottom + 1},
        {"left of the first column", Expected::beyond, p.left - 1, 0, p.left - 1, height - 1},
        {"right of the last column", Expected::beyond, p.right + 1, 0, p.right + 1, height - 1},
    };
    std::ostringstream wrong;
    for (const Line& line : lines) {
        // What lies beyond an edge at the window's own edge is not on the screen.
        if (line.x0 < 0 || line.y0 < 0 || line.x1 >= width || line.y1 >= height) continue;
        int unlike = 0, pixels = 0;
        std::uint32_t first_unlike = 0;
        for (int y = line.y0; y <= line.y1; ++y) {
            for (int x = line.x0; x <= line.x1; ++x) {
                // The image is addressed in screen pixels, hence the window's origin on top of the
                // line's own coordinates.
                const std::uint32_t pixel =
                    window_image.at(window_image.rect.x + x, window_image.rect.y + y);
                ++pixels;
                // The count goes up only for a mismatch, and the colour is kept only while the
                // count was still 0, so the report shows the first wrong pixel.
                if (!as_expected(pixel, line.expected, smooth) && unlike++ == 0)
                    first_unlike = pixel;
            }
        }
        if (unlike != 0) {
            // The stream stays in hexadecimal until told otherwise; without the return to decimal,
            // the next line's coordinates and counts would come out in hexadecimal.
            wrong << line.name << " (" << line.x0 << "," << line.y0 << ")-(" << line.x1 << ","
                  << line.y1 << "): " << unlike << " of " << pixels << " pixels wrong, one 0x"
                  << std::hex << first_unlike << std::dec << "; ";
        }
    }
    return wrong.str();
}

std::string describe(const Box& b) {
    std::ostringstream out;
    out << "(" << b.x0 << "," << b.y0 << ")-(" << b.x1 << "," << b.y1 << ")";
    return out.str();
}

}  // namespace tq::e2e
