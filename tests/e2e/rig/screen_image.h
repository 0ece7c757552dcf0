// A rectangle of screen pixels read back from the X server, as 0xRRGGBB values.
//
// THREADING: plain data; the test thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tq::e2e {

struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const ScreenRect&) const = default;
};

struct ScreenImage {
    ScreenRect rect;                    // in root-window coordinates
    std::vector<std::uint32_t> pixels;  // row-major, 0xRRGGBB

    // Pixel at root-window coordinates inside `rect`.
    std::uint32_t at(int screen_x, int screen_y) const;
    bool empty() const { return pixels.empty(); }
};

// "WxH+X+Y", as X geometry is written.
std::string describe(const ScreenRect& rect);

// Writes the image as a binary PPM (P6). Returns false when the file cannot be written.
bool save_ppm(const ScreenImage& image, const std::string& path);

}  // namespace tq::e2e
