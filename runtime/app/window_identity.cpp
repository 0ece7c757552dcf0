#include "runtime/app/window_identity.h"

#include <algorithm>
#include <cmath>

namespace tq {

namespace {

// Colours of the installed icon: palette colours at full opacity.
constexpr std::uint32_t SEE_THROUGH = 0x00000000;
constexpr std::uint32_t BACKGROUND = 0xFF000000;
constexpr std::uint32_t FRAME = 0xFF555555;
constexpr std::uint32_t FAR_FACE = 0xFF5555FF;
constexpr std::uint32_t DEPTH_EDGES = 0xFFFF55FF;
constexpr std::uint32_t NEAR_FACE = 0xFF55FFFF;

// The installed icon's drawing, on its square of DRAWING_UNITS.
constexpr double DRAWING_UNITS = 128.0;
constexpr double CORNER_RADIUS_UNITS = 14.0;
constexpr double STROKE_UNITS = 5.0;

struct Segment {
    int x0, y0, x1, y1;
    std::uint32_t colour;
};

// The far face, the edges towards the viewer, then the near face on top.
constexpr Segment CUBE[] = {
    {60, 26, 100, 26, FAR_FACE},    {100, 26, 100, 66, FAR_FACE},    {100, 66, 60, 66, FAR_FACE},
    {60, 66, 60, 26, FAR_FACE},     {27, 38, 60, 26, DEPTH_EDGES},   {91, 38, 100, 26, DEPTH_EDGES},
    {27, 102, 60, 66, DEPTH_EDGES}, {91, 102, 100, 66, DEPTH_EDGES}, {27, 38, 91, 38, NEAR_FACE},
    {91, 38, 91, 102, NEAR_FACE},   {91, 102, 27, 102, NEAR_FACE},   {27, 102, 27, 38, NEAR_FACE},
};

class IconImage {
  public:
    explicit IconImage(int size)
        : size_(size), pixels_(static_cast<std::size_t>(size) * size, SEE_THROUGH) {}

    // The rounded square, by each pixel centre's signed distance from its edge: inside is
    // background, the pixel along the edge is frame.
    void draw_square() {
        const double half = size_ / 2.0;
        const double radius = CORNER_RADIUS_UNITS * size_ / DRAWING_UNITS;
        for (int y = 0; y < size_; ++y) {
            for (int x = 0; x < size_; ++x) {
                const double qx = std::abs(x + 0.5 - half) - (half - radius);
                const double qy = std::abs(y + 0.5 - half) - (half - radius);
                const double distance = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) +
                                        std::min(std::max(qx, qy), 0.0) - radius;
                if (distance <= 0.0) put(x, y, distance > -1.0 ? FRAME : BACKGROUND);
            }
        }
    }

    // A line of the drawing with a square pen of the stroke's width, at least one pixel.
    void draw_segment(const Segment& s) {
        const int pen =
            std::max(1, static_cast<int>(std::lround(STROKE_UNITS * size_ / DRAWING_UNITS)));
        const int x0 = to_pixel(s.x0), y0 = to_pixel(s.y0);
        const int x1 = to_pixel(s.x1), y1 = to_pixel(s.y1);
        const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
        const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        int error = dx + dy;
        for (int x = x0, y = y0;;) {
            for (int py = 0; py < pen; ++py)
                for (int px = 0; px < pen; ++px) put(x + px, y + py, s.colour);
            if (x == x1 && y == y1) break;
            const int doubled = 2 * error;
            if (doubled >= dy) {
                error += dy;
                x += sx;
            }
            if (doubled <= dx) {
                error += dx;
                y += sy;
            }
        }
    }

    void append_to(std::vector<std::uint32_t>& images) const {
        images.push_back(static_cast<std::uint32_t>(size_));
        images.push_back(static_cast<std::uint32_t>(size_));
        images.insert(images.end(), pixels_.begin(), pixels_.end());
    }

  private:
    int to_pixel(int units) const {
        return std::clamp(static_cast<int>(units * size_ / DRAWING_UNITS), 0, size_ - 1);
    }
    void put(int x, int y, std::uint32_t colour) {
        if (x < size_ && y < size_) pixels_[static_cast<std::size_t>(y) * size_ + x] = colour;
    }

    int size_;
    std::vector<std::uint32_t> pixels_;
};

}  // namespace

std::vector<std::uint32_t> window_icon_images() {
    std::vector<std::uint32_t> images;
    for (const int size : WINDOW_ICON_SIZES) {
        IconImage image(size);
        image.draw_square();
        for (const Segment& segment : CUBE) image.draw_segment(segment);
        image.append_to(images);
    }
    return images;
}

}  // namespace tq
