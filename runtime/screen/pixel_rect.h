// A rectangle of pixels, inclusive at both ends, origin at the top-left: where a picture
// changed. Plain data; any thread.
#pragma once

#include <algorithm>

namespace tq {

struct PixelRect {
    int x0 = 0;
    int y0 = 0;
    int x1 = -1;  // empty while x1 < x0
    int y1 = -1;

    static PixelRect whole(int width, int height) { return {0, 0, width - 1, height - 1}; }

    bool empty() const { return x1 < x0 || y1 < y0; }
    int width() const { return empty() ? 0 : x1 - x0 + 1; }
    int height() const { return empty() ? 0 : y1 - y0 + 1; }
    bool covers(int width, int height) const {
        return x0 <= 0 && y0 <= 0 && x1 >= width - 1 && y1 >= height - 1;
    }

    PixelRect united(const PixelRect& other) const {
        if (empty()) return other;
        if (other.empty()) return *this;
        return {std::min(x0, other.x0), std::min(y0, other.y0), std::max(x1, other.x1),
                std::max(y1, other.y1)};
    }
    // Grown by `by` on every side, within a picture of width x height.
    PixelRect grown(int by, int width, int height) const {
        if (empty()) return *this;
        return {std::max(0, x0 - by), std::max(0, y0 - by), std::min(width - 1, x1 + by),
                std::min(height - 1, y1 + by)};
    }

    bool operator==(const PixelRect&) const = default;
};

}  // namespace tq
