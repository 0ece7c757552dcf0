/*
 * Turns root-window coordinates into an index in a row-major pixel array, prints rectangles in X
 * geometry form and dumps images as binary PPM.
 */
#include "tests/e2e/rig/screen_image.h"

#include <fstream>
#include <stdexcept>

namespace tq::e2e {

std::uint32_t ScreenImage::at(int screen_x, int screen_y) const {
    const int x = screen_x - rect.x;
    const int y = screen_y - rect.y;
    // Without the test on x, a point just right of the rect would quietly yield a pixel of the
    // next row.
    if (x < 0 || y < 0 || x >= rect.width || y >= rect.height) {
        throw std::out_of_range("pixel outside the image read back");
    }
    // For a 10x4 rect at +100+50, screen point (103, 52) gives x 3, y 2 and index 2 * 10 + 3 = 23.
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(rect.width) +
                  static_cast<std::size_t>(x)];
}

std::string describe(const ScreenRect& r) {
    return std::to_string(r.width) + "x" + std::to_string(r.height) + "+" + std::to_string(r.x) +
           "+" + std::to_string(r.y);
}

bool save_ppm(const ScreenImage& image, const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    if (!out) return false;
    out << "P6\n" << image.rect.width << ' ' << image.rect.height << "\n255\n";
    for (const std::uint32_t rgb : image.pixels) {
        const char bytes[3] = {static_cast<char>((rgb >> 16) & 0xFF),
                               static_cast<char>((rgb >> 8) & 0xFF), static_cast<char>(rgb & 0xFF)};
        out.write(bytes, sizeof bytes);
    }
    return static_cast<bool>(out);
}

}  // namespace tq::e2e
